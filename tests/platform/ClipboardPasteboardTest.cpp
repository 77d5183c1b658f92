#include "platform/ClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace tessaline;

// What one pasteboard puts on the clipboard another reads back, with every
// type offered, and clearing leaves it empty.
TEST(ClipboardPasteboard, RoundTripsThroughTheSystemClipboard)
{
    ClipboardPasteboard board;
    auto mime = std::make_unique<QMimeData>();
    mime->setData("application/x-tessaline-cue", QByteArray("cue 2", 5));
    mime->setText(QStringLiteral("2 Blue/Amber wash"));
    board.setMimeData(std::move(mime));

    ClipboardPasteboard other;
    ASSERT_NE(other.mimeData(), nullptr);
    EXPECT_EQ(other.mimeData()->data("application/x-tessaline-cue"), QByteArray("cue 2"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("2 Blue/Amber wash"));

    board.setMimeData(nullptr);
    EXPECT_EQ(other.mimeData(), nullptr);
}
