#pragma once

#include <QtGlobal>

#include <atomic>
#include <vector>

namespace tessaline {

class QZCue;

// A cue's levels and marks laid out flat, one slot per level in channel order,
// with the layout they were read with (each channel's level count and
// subindices). Two cues laid out alike pair slot by slot, which is how the
// effects merge into a show's sub buffer without walking the per-channel
// level lists of every effect on every pass.
//
// A layout is usable only when the cue has at most kMaxSlots levels and no
// channel repeats a subindex (there slot pairing and subindex matching agree);
// otherwise the owner takes the cue's own operations.
// Threads: a plain value, no lock of its own: the owner says who reads and
// writes it. Made with reserveForPass(), reading a cue never allocates, so
// the output thread may read, merge and write back.
class QZFlatLevels
{
public:
    static constexpr qsizetype kMaxSlots = 2048;
    static constexpr qsizetype kMaxChannels = 2048;

    // Room for the largest usable layout (allocates: main thread).
    void reserveForPass();

    // Reads the cue's layout, levels and marks; false (and not usable) when
    // the layout does not fit. Within the reserved room this never allocates;
    // past it the layout is refused rather than grown, unless allowGrowth.
    bool readCue(const QZCue &cue, bool allowGrowth = false);
    // Writes levels and marks back into a cue of the same layout (marks only
    // where they differ).
    void writeToCue(QZCue &cue) const;
    bool usable() const { return m_usable; }
    // Changes whenever the layout read differs from the one before.
    quint64 layoutId() const { return m_layoutId; }
    bool sameLayoutAs(const QZFlatLevels &other) const;

    qsizetype numberOfSlots() const { return m_slots; }
    // Levels are held as the cue holds them: doubles of single-precision values.
    double *levels() { return m_levels.data(); }
    const double *levels() const { return m_levels.data(); }
    quint8 *marks() { return m_marks.data(); }
    const quint8 *marks() const { return m_marks.data(); }
    // Slot i holds a parameter (subindex 1 or more), not the intensity.
    const quint8 *parameters() const { return m_parameters.data(); }
    // Every level to 0, unmarked.
    void clear();
    void copyMarksFrom(const QZFlatLevels &other);

private:
    // Per channel: its level count, then its subindices.
    std::vector<qint64> m_layout;
    std::vector<double> m_levels;
    std::vector<quint8> m_marks;
    std::vector<quint8> m_parameters;
    qsizetype m_slots = 0;
    qsizetype m_layoutLength = 0;
    bool m_usable = false;
    quint64 m_layoutId = 0;
    inline static std::atomic<quint64> s_nextLayoutId{1};
};

} // namespace tessaline
