#pragma once

#include <QtGlobal>

#include <vector>

namespace tessaline {

class QZChannelsSetup;
class QZSubindexSubchannelsRef;

// Parameters whose values are slots (a colour or gobo wheel, a prism, a
// control or effect channel with named positions) do not crossfade between
// cues: a wheel fading from Open to Red would scroll through every slot in
// between. Such a parameter changes at the start of its fade instead.

// Whether the slot's parameter is such a wheel: a wheel kind (frame, gobo,
// prism, control, effect) carrying defined values.
bool slotChangesAtStart(const QZSubindexSubchannelsRef &slot);

// One flag per output slot of the patch, in slot order (the order of the
// fade buffer's slots), for the first count slots; takes the setup's lock.
// Main thread (it allocates).
std::vector<char> slotsChangingAtStart(QZChannelsSetup &setup, qint64 count);

} // namespace tessaline
