/*
 * Checks that show settings start from fixed defaults and go back and forth through undo and redo,
 * and that a store of XML elements keyed by name hands out independent copies. The two tests share
 * no state.
 */
#include "document/QZShowFileElements.h"
#include "document/QZShowSettings.h"
#include "platform/CTUndoManager.h"

#include <gtest/gtest.h>

using namespace tessaline;

TEST(QZShowSettings, NewShowValuesAndUndoableSetters)
{
    CTUndoManager undo;
    // With event grouping off, the explicit begin and end below bound the group, so one undo()
    // takes back all three settings.
    undo.setGroupsByEvent(false);
    QZShowSettings settings(&undo);
    EXPECT_TRUE(settings.trackingMode());
    EXPECT_EQ(settings.levelBump(), 10.0f);
    EXPECT_EQ(settings.cueListRowHeight(), 80.0f);
    EXPECT_EQ(settings.cueListLeftMargin(), 36.0f);
    EXPECT_EQ(settings.trackSheetCueColumnAfterColumns(), 24.0f);
    EXPECT_EQ(settings.displayModeOnLoad(), -1);
    EXPECT_EQ(settings.fileVersion(), 0.0);

    int changes = 0;
    settings.setChangeHandler([&] { ++changes; });
    // Kept from the fresh settings, so the check after the undo doesn't depend on the default
    // name.
    const QString show = settings.show();
    undo.beginUndoGrouping();
    settings.setUndoableShow(QStringLiteral("Hamlet"));
    settings.setUndoableCueListRowHeight(40);
    // The fraction is dropped: 12.7 reads back as 12.
    settings.setUndoableTrackSheetCueColumnAfterColumns(12.7f);
    undo.endUndoGrouping();
    EXPECT_EQ(settings.show(), QStringLiteral("Hamlet"));
    EXPECT_EQ(settings.trackSheetCueColumnAfterColumns(), 12.0f);
    undo.undo();
    EXPECT_EQ(settings.show(), show);
    EXPECT_EQ(settings.cueListRowHeight(), 80.0f);
    EXPECT_EQ(settings.trackSheetCueColumnAfterColumns(), 24.0f);
    undo.redo();
    EXPECT_EQ(settings.venue(), QZShowSettings(nullptr).venue());
    EXPECT_EQ(settings.show(), QStringLiteral("Hamlet"));
    // Three setters, three values undone and three redone: 3 + 3 + 3 = 9 calls of the handler.
    EXPECT_EQ(changes, 9);
}

TEST(QZShowFileElements, KeepsCopiesThatWriteBackUnchanged)
{
    // An attribute, an escaped ampersand, an empty element and line breaks must all come through
    // the copy unchanged.
    const auto root = CTXMLObject::rootWithString(
        QStringLiteral("<qzcues>\n<effects>\n<effect a=\"1\">\n<name>Chase &amp; fade</name>\n<step/>\n</effect>\n"
                       "</effects>\n</qzcues>\n"));
    ASSERT_TRUE(root);
    const auto effects = root->oneChildWithIdent(QStringLiteral("effects"));
    QZShowFileElements elements;
    elements.setElement(QStringLiteral("effects"), effects);
    EXPECT_FALSE(elements.hasElement(QStringLiteral("sequences")));
    EXPECT_EQ(elements.copyOfElement(QStringLiteral("sequences")), nullptr);
    const auto first = elements.copyOfElement(QStringLiteral("effects"));
    const auto second = elements.copyOfElement(QStringLiteral("effects"));
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->xmlString(), effects->xmlString());
    // Altering a copy handed out must not reach the kept element, so the next copy still matches.
    first->addChildWithIdent(QStringLiteral("changed"));
    EXPECT_EQ(elements.copyOfElement(QStringLiteral("effects"))->xmlString(), effects->xmlString());
}
