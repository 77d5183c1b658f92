#pragma once

#include <QString>

namespace tessaline {

class QZCue;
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
// The 0-255 step the hex text of an 8-bit level holds.
int hexStep(const QZQLevel &level);

// A show file keeps 8-bit levels as hex steps; the level typed (70 %) sits
// beside them, so that it opens as it was typed. The entries
// "channel.subindex@level" of the cue's 8-bit levels that their hex step does
// not give back exactly, blank-separated; a null text when there are none.
QString exactLevelsText(const QZCue &cue);
// The show file's element beside "ascii" that holds that text.
constexpr const char *kExactLevelsElement = "exact_levels";
// Takes the levels of such a text back into the cue: each only where the
// cue's level (read from the hex step) is the same step, so that the step
// the file plays stays the authority.
void takeExactLevels(QZCue &cue, const QString &text);

} // namespace StoredLevels

} // namespace tessaline
