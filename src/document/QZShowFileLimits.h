#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>

namespace tessaline {

// The counts a show or effect file may ask for, checked before anything is
// made from them: a count is not content, and a few bytes could otherwise ask
// for more memory than the machine has. Stateless; any thread.
namespace QZShowFileLimits {

// Steps of a channel effect: each step becomes a cue of the whole patch.
inline constexpr qint64 kMaximumEffectSteps = 1000;

// Null when every count in an "effect" element is within its limit, else
// why it is refused (naming the effect).
QString problemInEffectElement(const CTXMLObject &effect);
// The same for every "effect" of an "effects" element.
QString problemInEffectsElement(const CTXMLObject &effects);

} // namespace QZShowFileLimits

} // namespace tessaline
