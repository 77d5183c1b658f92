/*
 * Builds the reference page as a list of markdown lines, joined at the end. The command words, the
 * fixed keys and the OSC addresses each become a table whose rows come from the program's own
 * tables, while the text between them is written here. Since the tables are read at each call, a
 * changed entry shows in the next page made.
 */
#include "app/OperatorReference.h"

#include "commandline/CommandLineKeyTable.h"
#include "commandline/QZCommandLineController.h"
#include "remote/OSCAddressTable.h"

#include <QStringList>

#include <cstring>

namespace tessaline {

namespace {

// A table cell: the text with its pipes escaped.
QString cell(const char *text)
{
    // An unescaped pipe would end the table cell early and shift the rest of the row.
    return QString::fromUtf8(text).replace(u'|', QLatin1String("\\|"));
}

// Text as code, fenced so that a backtick inside shows.
QString code(const QString &text)
{
    // An empty code span would show as two stray backticks, so an empty text leaves its cell
    // empty.
    if (text.isEmpty())
        return QString();
    return text.contains(u'`') ? QStringLiteral("`` %1 ``").arg(text) : QStringLiteral("`%1`").arg(text);
}

void addRow(QStringList &lines, const QStringList &cells)
{
    lines.append(QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
}

} // namespace

QString operatorReferenceMarkdown()
{
    QStringList lines;
    lines << QStringLiteral("# Operator's reference") << QString()
          << QStringLiteral("<!-- Written from the command line's key table (src/commandline/CommandLineKeyTable.cpp) "
                            "and the OSC address table (src/remote/OSCAddressTable.cpp) by the OperatorReference "
                            "test; edit those tables, not this page. -->")
          << QString() << QStringLiteral("## The command line") << QString()
          << QStringLiteral("Commands are typed into the command field of the show window (or sent as text over "
                            "OSC, D-Bus, MIDI and the web pages). Each command word has a one-key shortcut; the "
                            "keys below are the standard ones, which Preferences › Command Line changes. A key "
                            "that two words share does what the command typed so far calls for.")
          << QString();
    addRow(lines, {QStringLiteral("Key"), QStringLiteral("Word"), QStringLiteral("What it does")});
    addRow(lines, {QStringLiteral("---"), QStringLiteral("---"), QStringLiteral("---")});
    const auto slots = commandLineKeySlots();
    // Word and key are matched by position: the character at i in kDefaultShortcuts belongs to
    // slot i, so the two must keep the same order and length.
    for (std::size_t i = 0; i < slots.size(); ++i)
        addRow(lines, {code(QString(QLatin1Char(QZCommandLineController::kDefaultShortcuts[i]))),
                       cell(slots[i].word), cell(slots[i].does)});
    // Keys two words share, named together so that neither row is read alone.
    QStringList shared;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const char key = QZCommandLineController::kDefaultShortcuts[i];
        QStringList words;
        // Collects each word on this key, the one at i included, so a key of its own gives a list
        // of one.
        for (std::size_t j = 0; j < slots.size(); ++j)
            if (QZCommandLineController::kDefaultShortcuts[j] == key)
                words << QString::fromUtf8(slots[j].word);
        // strchr finds the first place the key stands at, so a shared key is listed once, from its
        // first word. With a key at positions 3 and 9, i = 3 adds the entry and i = 9 finds
        // position 3 and adds nothing.
        if (words.size() > 1 && std::strchr(QZCommandLineController::kDefaultShortcuts, key) == &QZCommandLineController::kDefaultShortcuts[i])
            shared << code(QString(QLatin1Char(key))) + QStringLiteral(" (") + words.join(QStringLiteral(", ")) + u')';
    }
    lines << QString()
          << QStringLiteral("Keys that two words share, each word's row saying when it applies: ") +
                 shared.join(QStringLiteral(", ")) + u'.';
    lines << QString() << QStringLiteral("These keys belong to the command line itself and take no shortcut:")
          << QString();
    addRow(lines, {QStringLiteral("Key"), QStringLiteral("What it does")});
    addRow(lines, {QStringLiteral("---"), QStringLiteral("---")});
    for (const CommandLineFixedKey &key : commandLineFixedKeys()) {
        const QString name = QString::fromUtf8(key.key);
        // Keys with a written name, more than one character starting with a letter, are set as
        // plain words; single characters and symbols are set as code.
        const bool named = name.size() > 1 && name[0].isLetter();
        addRow(lines, {named ? name : code(name), cell(key.does)});
    }
    lines << QString() << QStringLiteral("## OSC addresses") << QString()
          << QStringLiteral("With OSC in on (Preferences › OSC), the console takes these addresses, tried in this "
                            "order; a message none of them takes goes to the show's own OSC actions (Console "
                            "Setup), and one that no action takes either is passed on through OSC out. Arguments "
                            "are given as OSC type tags: `f` a float, `s` a string; a level of 0-1 is a "
                            "percentage, 1 being full. The addresses marked \"QLab\" are taken only while "
                            "\"Respond to QLab\" is on.")
          << QString();
    addRow(lines, {QStringLiteral("Address"), QStringLiteral("Arguments"), QStringLiteral("What it does")});
    addRow(lines, {QStringLiteral("---"), QStringLiteral("---"), QStringLiteral("---")});
    // The rows keep the table's order, since the text above says that the addresses are tried in
    // the order shown.
    for (const OSCAddressRow &row : oscAddressRows()) {
        QString does = cell(row.does);
        // This is the mark that the paragraph above the table refers to.
        if (row.showControl)
            does = QStringLiteral("QLab: ") + does;
        addRow(lines, {code(QString::fromUtf8(row.pattern)), code(QString::fromUtf8(row.arguments)), does});
    }
    // An empty last entry makes the joined page end in a line break.
    lines << QString();
    return lines.join(u'\n');
}

} // namespace tessaline
