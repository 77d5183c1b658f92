#include "playback/QZCueAction.h"

namespace tessaline {

void QZCueAction::effectNameChangedTo(const QString &, const QString &)
{
    // Effect actions are not known yet; none names an effect.
}

} // namespace tessaline
