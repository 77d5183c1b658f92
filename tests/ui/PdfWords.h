#pragma once

// Reads a PDF back as pdftotext sees it (Debian poppler-utils).
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

namespace tessaline::test {

// The left edge, in points, of the leftmost word on the first page; -1 when
// the page holds no text.
inline double leftmostWord(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.waitForFinished(30000));
    const QString html = QString::fromUtf8(text.readAllStandardOutput());
    double left = -1;
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\""));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const double x = it.next().captured(1).toDouble();
        if (left < 0 || x < left)
            left = x;
    }
    return left;
}

} // namespace tessaline::test
