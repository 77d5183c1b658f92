#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace tessaline {

class QZCue;
class QZCueList;

// The one reading of a cue number that every door shares (the command line,
// D-Bus, OSC, the web, the cue tables): a plain decimal number ("5", "7.5",
// ".5", "7.50"; no sign, exponent, comma or anything after it).
// A number names a cue of a list when it is that cue's number to the
// thousandth: a show read from a file may hold 5, 5.002 and 5.004, and each
// is named by its own number and by no other. A number that names no cue
// makes a new one only in tenths from 0.1 to 9999.9: the cue lists show one
// fraction digit, so finer new numbers ("5.002", "0.001") would make cues
// that read alike (or read "0"). Texts finer than a thousandth, and "nan",
// "1e38", "-1", "1,5" or "abc", name no cue at all.
// Plain functions of the text and the list; any thread that may read the list.
class QZCueNumberText
{
public:
    static constexpr double kLowest = 0.1;
    static constexpr double kHighest = 9999.9;

    // The number, when the text is a cue number a command may make.
    static std::optional<double> value(QStringView text);
    // Whether a number (as a field holds it) is a cue number in the range.
    static bool isCueNumber(double number);
    // Why the text is not a cue number a command may make; empty when it is.
    static QString problem(QStringView text);
    // The same for cue names as commands write them: one number, numbers
    // joined by "&", or two joined by ">".
    static QString listProblem(QStringView text);

    // Whether the act needs the cue to be there, or may make it.
    enum class Naming { Existing, ExistingOrNew };
    // What a text names in a list: the cue whose number it is, or (where it
    // may be made) a new number in tenths, or why neither. kind names the
    // list's entries in the reason ("Cue", "Group", "Sub").
    struct Named
    {
        std::shared_ptr<QZCue> cue;
        std::optional<double> number;
        QString refusal;
    };
    static Named cueNamed(const QZCueList *list, QStringView text, Naming naming,
                          const QString &kind = QStringLiteral("Cue"));
    // The first refusal among the names of one, "&"-joined or two
    // ">"-joined numbers; empty when each names what it must.
    static QString namesProblem(const QZCueList *list, QStringView text, Naming naming,
                                const QString &kind = QStringLiteral("Cue"));
    // The cue whose number a number is, to the thousandth (cue 0 included).
    static std::shared_ptr<QZCue> cueWithNumber(const QZCueList &list, double number);
    // The shortest text that names a cue number exactly: "5", "7.5", "5.002".
    static QString exactText(double number);
};

} // namespace tessaline
