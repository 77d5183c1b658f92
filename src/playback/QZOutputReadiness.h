#pragma once

#include <QString>

namespace tessaline {

// Whether the console's outputs are on yet. At launch the remembered output
// switches come on a few seconds after the windows; until then a GO or an
// effect start could not reach the stage, so their doors answer with the
// reason instead of acting unseen, and the live controls show it. The
// application says when it waits and when the outputs are on; a change is
// posted as kChangedNotification.
// Main thread.
class QZOutputReadiness
{
public:
    static constexpr char kChangedNotification[] = "QZOutputReadinessChanged";
    // Shown in the live controls and given as the reason on every door.
    static constexpr char kWaitingText[] = "output is not on yet: it comes on a few seconds after launch";

    static bool waiting();
    static void setWaiting(bool waiting);
};

} // namespace tessaline
