/*
 * Joins an error's texts into one, such as "Save failed (disk error 5): No space", skipping an
 * empty domain or reason.
 */
#include "platform/CTError.h"

namespace tessaline {

QString CTError::description() const
{
    QString text = localizedDescription;
    if (!domain.isEmpty())
        text += QStringLiteral(" (%1 error %2)").arg(domain).arg(code);
    if (!localizedFailureReason.isEmpty())
        text += QStringLiteral(": ") + localizedFailureReason;
    return text;
}

} // namespace tessaline
