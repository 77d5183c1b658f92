#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace tessaline {

// The cue numbers that commands take, from any door: plain decimal numbers
// ("5", "7.25", ".5") from 0.001 to 9999.999. Cue numbers are kept as 32-bit
// floats and matched within 0.001, which holds throughout this range;
// "nan", "1e38", "-1" or "abc" name no cue a command may make or go to.
// Plain functions of the text; any thread.
class QZCueNumberText
{
public:
    static constexpr double kLowest = 0.001;
    static constexpr double kHighest = 9999.999;

    // The number, when the text is a cue number in the range.
    static std::optional<double> value(QStringView text);
    // Why the text is not a cue number; empty when it is.
    static QString problem(QStringView text);
    // The same for cue names as commands write them: one number, numbers
    // joined by "&", or two joined by ">".
    static QString listProblem(QStringView text);
};

} // namespace tessaline
