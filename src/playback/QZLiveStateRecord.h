#pragma once

#include "cues/QZCueTime.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessaline {

// What one show's stage is made of, as the live-state record keeps it on
// disk: the levels the cue side holds when no fade runs, or the fade that
// runs (its levels at the start, its targets, its times and when it began:
// where it stands follows from those), the captured levels, the masters and
// submasters, running effects and sequences, Hold. Written as a small XML
// file and read back with every value checked: a text that is not a whole
// record, names another show, holds a level or master that is not a finite
// number in range, or is larger than any record can be, is refused whole
// with the reason, so nothing of it reaches the stage.
// A plain value; any thread.
class QZLiveStateRecord
{
public:
    // Levels are percent, one per slot of the cue buffer.
    static constexpr qsizetype kMaxSlots = 2048;
    // Far above the largest record (two lists of 2,048 levels and the
    // names of the show's effects and sequences): a larger file is not one.
    static constexpr qsizetype kMaxBytes = 1 << 20;
    static constexpr qsizetype kMaxNames = 1024;

    struct Fade
    {
        float cueNumber = 0;
        QZCueTime cueTime;
        // When the fade began, in milliseconds since the epoch (wall clock:
        // the record outlives the process and its steady clock).
        double startedMs = 0;
        // Held: the seconds it had run when it was held.
        std::optional<double> heldElapsed;
        std::vector<double> from;
        std::vector<double> to;
        // The slots that go at once (wheels), as many as the levels.
        std::vector<bool> atStart;
        bool operator==(const Fade &) const = default;
    };

    // The show's file (empty for an untitled show) and the record's key.
    QString show;
    QString key;
    // When the record was written, in milliseconds since the epoch.
    qint64 writtenMs = 0;
    // The cue on stage and the cue GO runs next (numbers as the show writes them).
    QString cue;
    QString next;
    // The cue before it, as the live pane's Last names it (and Back returns to).
    QString last;
    // The show's display mode (4: live; 0, 1, 2: cue, group, sub display);
    // -1 when not recorded.
    int mode = -1;
    bool running = false;
    bool hold = false;
    std::vector<double> levels;
    std::optional<Fade> fade;
    QList<QPair<qint64, qint64>> captured; // channel, subindex
    float master = 1;
    float cueMaster = 1;
    float subsMaster = 1;
    QList<QPair<QString, float>> subs; // number, level (percent)
    QStringList effects;
    QStringList sequences;

    // Nothing of it would show: every level dark, no sub up, no effect or
    // sequence running.
    bool holdsNothingForStage() const;
    // Whether both say the same of the stage, whenever each was written.
    bool sameStageAs(const QZLiveStateRecord &other) const;
    bool operator==(const QZLiveStateRecord &) const = default;

    QByteArray bytes() const;
    // The record in the bytes, or none with the reason in problem.
    static std::optional<QZLiveStateRecord> fromBytes(const QByteArray &bytes, QString *problem);
    // Text from a record as the log may quote it: at most length characters,
    // anything unprintable written as an escape.
    static QString excerpt(QStringView text, qsizetype length = 40);

private:
    // UTF-8 without control characters but line ends and tabs.
    static bool isText(const QByteArray &bytes);
};

} // namespace tessaline
