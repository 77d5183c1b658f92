/*
 * Checks step counts in effect elements and answers with a message for the first one out of range,
 * or a null text when there is none.
 */
#include "document/QZShowFileLimits.h"

namespace tessaline::QZShowFileLimits {

QString problemInEffectElement(const CTXMLObject &effect)
{
    const auto steps = effect.oneChildWithIdent(QStringLiteral("steps"));
    if (!steps)
        return QString();
    // An effect without "steps" has passed by now; 0 and 1000 pass too, -1 and 1001 do not.
    const qint64 count = steps->integerData();
    if (count >= 0 && count <= kMaximumEffectSteps)
        return QString();
    const auto title = effect.oneChildWithIdent(QStringLiteral("name"));
    // Name and count come from the file, so they are cut to keep the message short.
    return QStringLiteral("The effect \u201c%1\u201d has %2 steps; an effect can hold 0 to %3.")
        .arg(title ? title->data().left(80) : QString(), steps->data().left(40))
        .arg(kMaximumEffectSteps);
}

QString problemInEffectsElement(const CTXMLObject &effects)
{
    for (const auto &effect : effects.allChildrenWithIdent(QStringLiteral("effect")))
        if (QString problem = problemInEffectElement(*effect); !problem.isNull())
            return problem;
    return QString();
}

} // namespace tessaline::QZShowFileLimits
