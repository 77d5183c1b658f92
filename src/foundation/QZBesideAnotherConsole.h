#pragma once

namespace tessaline {

// Whether this console runs beside another on the same data folder and
// preferences, decided once at launch. The other console's state is then
// left alone: what this one lays out, opens or leaves unsaved is never
// written where the other (or its next launch) takes it for its own: the
// stored window frame and divider, the last show, the tracking mode shows
// start with, the untitled shows' temporary copies.
// Any thread: set at launch before any show opens, read anywhere after.
class QZBesideAnotherConsole
{
public:
    QZBesideAnotherConsole() = delete;

    static void set(bool beside);
    static bool isBeside();
};

} // namespace tessaline
