#pragma once

#include <QString>

namespace tessaline {

class QZQLevel;

// Levels as cue text keeps them: a level at resolution 1 in 8 bits (hex) or
// as a whole percent, a finer parameter as a percent with five decimals. What
// the show computes from levels (marks, preset groups) goes by these stored
// values, so a show saved, opened and saved again computes the same again.
// Stateless; main thread like the levels.
namespace StoredLevels {

// The level's text in cue text: "H" and two hex digits (hex) or the rounded
// percent for resolution 1, else the percent with five decimals.
QString storedLevelText(const QZQLevel &level, bool hex);
// Whether the level reads back as 0 from its text.
bool storesAsZero(const QZQLevel &level, bool hex);
// Whether the two levels are kept as the same value in a show file.
bool sameStoredLevel(const QZQLevel &a, const QZQLevel &b);
// The level as a show file gives it back.
float levelAsStored(const QZQLevel &level);

} // namespace StoredLevels

} // namespace tessaline
