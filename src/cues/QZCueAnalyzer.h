#pragma once

#include "cues/QZGroupExtractor.h"

#include <memory>

namespace tessaline {

class QZCue;

// Describes a cue group by group as short command-like text: "@50" when the
// whole group is at one level, otherwise the uses of the channels at each level.
// Owns its per-group scratch lists; the patch is not owned. Main thread.
class QZCueAnalyzer : public QZGroupExtractor
{
public:
    QZCueAnalyzer(QZChannelsSetup *channelsSetup, qint64 subindex);

    static std::shared_ptr<QZCueAnalyzer> cueAnalyzerWithChannelsSetupSubindex(QZChannelsSetup *channelsSetup,
                                                                              qint64 subindex);

    qint64 subindex() const { return m_subindex; }

    // "%i" of the nearest integer, halves away from zero.
    static QString formatFloat(float value);
    // A defined-value title such as a colour name counts as non-zero.
    static bool nonZeroLevel(const QString &level);

    qsizetype indexOfLevel(const QString &level) const;
    // A null level is ignored; a null use is kept as the empty text.
    void addLevelUse(const QString &level, const QString &use);
    void addUseForIndex(const QString &use, qsizetype index);

    // The text for one group; null when it says nothing.
    QString analyzeCueForChannels(const QZCue &cue, const QList<qint64> &channels);
    // One line per group that says something; empty when none does.
    QString analyzeCue(const QZCue &cue);

private:
    QStringList m_levels;
    QList<QStringList> m_uses;
    qint64 m_subindex = 0;
};

} // namespace tessaline
