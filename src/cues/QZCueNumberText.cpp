/*
 * Turns typed text into cue numbers and matches them with the cues of a list. Text first passes a
 * strict scan for a plain decimal; cueNamed then looks for a cue with that number, and only when
 * none is found, and a new one is allowed, holds the number to tenths and to the range.
 * namesProblem splits joined names and puts each part through cueNamed. Nothing is kept between
 * calls, and the list is only read.
 */
#include "cues/QZCueNumberText.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"

#include <QList>

#include <cmath>

namespace tessaline {

namespace {

// Half a thousandth: numbers this close are the same to the thousandth.
constexpr double kSameThousandth = 0.0005;

// The number of a plain decimal text, at most to the thousandth.
std::optional<double> plainNumber(QStringView text, bool *finer)
{
    qsizetype digits = 0;
    qsizetype points = 0;
    qsizetype fractionDigits = 0;
    *finer = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            ++digits;
            // The count goes up inside the test, for digits after the point only. A fourth digit
            // matters if it is not zero: "5.0020" passes, "5.0021" is too fine.
            if (points > 0 && ++fractionDigits > 3 && c != u'0')
                *finer = true;
        } else if (c == u'.') {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    // One digit on either side of the point is enough, so ".5" and "5." pass while "." and empty
    // text do not.
    if (digits == 0 || points > 1 || *finer)
        return std::nullopt;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

QString notACueNumber(QStringView text)
{
    return QStringLiteral("\"%1\" is not a cue number (cue numbers run from 0.1 to 9999.9 in tenths).")
        .arg(text.left(40).toString());
}

} // namespace

std::optional<double> QZCueNumberText::value(QStringView text)
{
    bool finer = false;
    const std::optional<double> number = plainNumber(text, &finer);
    // In tenths: past them only zeros ("7.50").
    if (!number || !(*number >= kLowest && *number <= kHighest) || !isCueNumber(*number))
        return std::nullopt;
    return number;
}

bool QZCueNumberText::isCueNumber(double number)
{
    // Cue numbers match within 0.001: a float that holds a tenth is that close to it.
    const double tenths = number * 10.0;
    // The slack is for floats: 9999.9 is held as about 9999.9004, which is 0.004 off in tenths and
    // passes, while 5.002 gives 50.02 and fails.
    return number >= kLowest - 0.0005 && number <= kHighest + 0.0005 && std::fabs(tenths - std::round(tenths)) < 0.005;
}

QString QZCueNumberText::problem(QStringView text)
{
    if (value(text))
        return {};
    return notACueNumber(text);
}

QString QZCueNumberText::listProblem(QStringView text)
{
    // With no list there is nothing to find, so each number must be one that could be made new.
    return namesProblem(nullptr, text, Naming::ExistingOrNew);
}

std::shared_ptr<QZCue> QZCueNumberText::cueWithNumber(const QZCueList &list, double number)
{
    // The list's lookup finds the first cue within 0.001, which with cues a
    // thousandth apart may be the neighbour: then the nearest is looked for.
    if (number > 0)
        if (auto cue = list.existingCueForCueNumber(float(number)); !cue || std::fabs(cue->number() - number) < kSameThousandth)
            return cue;
    // Also the way to cue 0, which skips the lookup above. With cues 5.001 and 5.002, a search for
    // 5.002 that met 5.001 first ends here with the right one.
    std::shared_ptr<QZCue> nearest;
    for (const auto &cue : list.cues())
        if (std::fabs(cue->number() - number) < kSameThousandth
            && (!nearest || std::fabs(cue->number() - number) < std::fabs(nearest->number() - number)))
            nearest = cue;
    return nearest;
}

QZCueNumberText::Named QZCueNumberText::cueNamed(const QZCueList *list, QStringView text, Naming naming,
                                                 const QString &kind)
{
    bool finer = false;
    const std::optional<double> number = plainNumber(text, &finer);
    // Tested before the missing number, since text that is too fine gives no number either and
    // would get the vaguer reason.
    if (finer)
        return {nullptr, std::nullopt,
                QStringLiteral("\"%1\" is not a cue number: finer than a thousandth.")
                    .arg(text.left(40).toString())};
    if (!number)
        return {nullptr, std::nullopt, notACueNumber(text)};
    if (list)
        if (auto cue = cueWithNumber(*list, *number))
            return {cue, double(cue->number()), QString()};
    if (naming == Naming::Existing)
        return {nullptr, std::nullopt, QStringLiteral("%1 %2 does not exist.").arg(kind, text.left(40).toString())};
    // Comes after the search, so an existing 5.002 can be named although it could not be made.
    if (!value(text))
        return {nullptr, std::nullopt, notACueNumber(text)};
    return {nullptr, number, QString()};
}

QString QZCueNumberText::namesProblem(const QZCueList *list, QStringView text, Naming naming, const QString &kind)
{
    // "&" takes precedence: "1>3&5" splits into "1>3" and "5", and the first is refused. An empty
    // part, as in "1&", is refused too.
    const bool joined = text.contains(u'&');
    const QList<QStringView> parts =
        joined ? text.split(u'&') : (text.contains(u'>') ? text.split(u'>') : QList<QStringView>{text});
    if (!joined && parts.size() > 2)
        return notACueNumber(text);
    for (const QStringView part : parts)
        if (const QString why = cueNamed(list, part, naming, kind).refusal; !why.isEmpty())
            return why;
    return {};
}

QString QZCueNumberText::exactText(double number)
{
    QString text = QString::asprintf("%.3f", std::round(number * 1000.0) / 1000.0);
    // The point stops the loop, so whole numbers keep their zeros: 10 goes from "10.000" to "10."
    // and then "10".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace tessaline
