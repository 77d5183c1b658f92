#pragma once

// A show with its command line (CommandLineTest) and helpers to read the
// tables' exports back with Python's own CSV and HTML readers.
#include "commandline/CommandLineFixture.h"

#include "platform/Pasteboard.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace tessaline::test {

class TablesTest : public CommandLineTest
{
protected:
    TablesTest()
    {
        Pasteboard::setGeneral(nullptr);
        doc.setModeToLive(false);
        doc.setDisplayMode(0);
        doc.undoManager().setGroupsByEvent(false);
    }
    ~TablesTest() override { Pasteboard::setGeneral(nullptr); }

    // Cues 1..n, cue 1 current, no undo history.
    void makeCues(int n)
    {
        for (int i = 1; i <= n; ++i)
            doc.cues()->cueForCueNumberCreateChannelsSetup(float(i), true, doc.channelsSetup().get());
        doc.setCurrentQZCue(cueNumber(1));
        doc.undoManager().removeAllActions();
    }

    // Runs a Python snippet with the text on its standard input; its output.
    static QString python(const QString &script, const QString &input)
    {
        QProcess process;
        process.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
        process.waitForStarted();
        process.write(input.toUtf8());
        process.closeWriteChannel();
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // The CSV as rows of fields, read by Python's csv module (one JSON array per line).
    static QList<QStringList> csvRows(const QString &csv, const QString &delimiter = QStringLiteral(","))
    {
        const QString out = python(QStringLiteral("import csv,sys,json\n"
                                                  "for r in csv.reader(sys.stdin, delimiter=%1): print(json.dumps(r))")
                                       .arg(delimiter == QLatin1String("\t") ? QStringLiteral("'\\t'")
                                                                              : QStringLiteral("','")),
                                   csv);
        QList<QStringList> rows;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            rows.append(jsonStrings(line.toUtf8()));
        }
        return rows;
    }
    static QStringList jsonStrings(const QByteArray &json);
    // The texts of the HTML's table cells as Python's html.parser sees them
    // (entities decoded), one cell per entry.
    static QStringList htmlCells(const QString &html)
    {
        const QString out = python(QStringLiteral(
                                       "import sys,json\nfrom html.parser import HTMLParser\n"
                                       "class P(HTMLParser):\n"
                                       "  def __init__(s): super().__init__(convert_charrefs=True); s.cells=[]; s.inc=False\n"
                                       "  def handle_starttag(s,t,a):\n"
                                       "    if t=='td': s.cells.append(''); s.inc=True\n"
                                       "  def handle_endtag(s,t):\n"
                                       "    if t=='td': s.inc=False\n"
                                       "  def handle_data(s,d):\n"
                                       "    if s.inc: s.cells[-1]+=d\n"
                                       "p=P(); p.feed(sys.stdin.read()); print(json.dumps(p.cells))"),
                                   html);
        return jsonStrings(out.trimmed().toUtf8());
    }
};

} // namespace tessaline::test
