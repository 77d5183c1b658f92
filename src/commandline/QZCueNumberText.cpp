#include "commandline/QZCueNumberText.h"

#include <QList>

#include <cmath>

namespace tessaline {

std::optional<double> QZCueNumberText::value(QStringView text)
{
    // Digits with at most one point, and at least one digit: no sign, no
    // exponent, nothing after the number.
    qsizetype digits = 0;
    qsizetype points = 0;
    qsizetype fractionDigits = 0; // past the tenths, only zeros
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            ++digits;
            if (points > 0 && ++fractionDigits > 1 && c != u'0')
                return std::nullopt;
        } else if (c == u'.') {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || points > 1)
        return std::nullopt;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !(number >= kLowest && number <= kHighest))
        return std::nullopt;
    return number;
}

bool QZCueNumberText::isCueNumber(double number)
{
    // Cue numbers match within 0.001: a float that holds a tenth is that close to it.
    const double tenths = number * 10.0;
    return number >= kLowest - 0.0005 && number <= kHighest + 0.0005 && std::fabs(tenths - std::round(tenths)) < 0.005;
}

QString QZCueNumberText::problem(QStringView text)
{
    if (value(text))
        return {};
    return QStringLiteral("\"%1\" is not a cue number (cue numbers run from 0.1 to 9999.9 in tenths).")
        .arg(text.left(40).toString());
}

QString QZCueNumberText::listProblem(QStringView text)
{
    const QList<QStringView> parts =
        text.contains(u'&') ? text.split(u'&') : (text.contains(u'>') ? text.split(u'>') : QList<QStringView>{text});
    if (!text.contains(u'&') && parts.size() > 2)
        return problem(text);
    for (const QStringView part : parts)
        if (const QString why = problem(part); !why.isEmpty())
            return why;
    return {};
}

} // namespace tessaline
