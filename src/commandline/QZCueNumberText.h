#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace tessaline {

// The cue numbers that commands take, from any door: plain decimal numbers in
// tenths ("5", "7.5", ".5", "7.50") from 0.1 to 9999.9. The cue lists show a
// number with one fraction digit, so finer numbers ("5.002", "0.001") would
// make cues that read alike (or read "0"); "nan", "1e38", "-1" or "abc" name
// no cue a command may make or go to.
// Plain functions of the text; any thread.
class QZCueNumberText
{
public:
    static constexpr double kLowest = 0.1;
    static constexpr double kHighest = 9999.9;

    // The number, when the text is a cue number in the range.
    static std::optional<double> value(QStringView text);
    // Whether a number (as a field holds it) is a cue number in the range.
    static bool isCueNumber(double number);
    // Why the text is not a cue number; empty when it is.
    static QString problem(QStringView text);
    // The same for cue names as commands write them: one number, numbers
    // joined by "&", or two joined by ">".
    static QString listProblem(QStringView text);
};

} // namespace tessaline
