#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace tessaline {

class QZChannelsSetup;
class QZChannelTemplate;
class QZColorSubindexArray;
class QZCue;
class QZSubchannel;

// One row of the channel controls: a parameter (subindex) of the highlighted
// channels with the level the cue holds for it and the subchannel (and
// channel template) of the channel that brought it.
struct QZSubindexLevelRef
{
    qint64 subindex = 0;
    QString key;
    float level = 0;
    std::shared_ptr<QZSubchannel> subchannel;
    std::shared_ptr<QZChannelTemplate> channelTemplate;
    qint64 channel = 0;
};

// The parameters of the highlighted channels in one cue, one row per
// subindex. Rebuilt on every reload; no state between reloads. Where several
// channels have a parameter, the lowest-numbered one gives its level and
// subchannel, and differing keys are joined with ", ".
// A plain value: built and read on the main thread.
class QZSubindexLevelList
{
public:
    void resetList() { m_refs.clear(); }
    // Walks the highlighted channels in number order and adds every level
    // whose subindex the channel's template has a subchannel for.
    void addHilitedChannelsOfCue(const QZCue &cue, const QZChannelsSetup &setup);
    void addSubindexLevelRefWithSubindexLevelSubchannel(qint64 subindex, float level,
                                                         const std::shared_ptr<QZSubchannel> &subchannel,
                                                         const std::shared_ptr<QZChannelTemplate> &channelTemplate = {},
                                                         qint64 channel = 0);

    const QList<QZSubindexLevelRef> &references() const { return m_refs; }
    qint64 count() const { return m_refs.size(); }
    bool isEmpty() const { return m_refs.isEmpty(); }
    // -1 when absent.
    qint64 indexForSubindex(qint64 subindex) const;
    bool containsSubindex(qint64 subindex) const { return indexForSubindex(subindex) >= 0; }
    // -1 for a row out of range.
    qint64 subindexAtIndex(qint64 row) const;
    QString keyAtIndex(qint64 row) const;
    QString titleForSubindex(qint64 subindex) const;
    // Compared without regard to case; -1 when no row has that title.
    qint64 subindexForTitle(const QString &title) const;
    // 0 out of range / when absent.
    float levelForIndex(qint64 row) const;
    float levelForSubindex(qint64 subindex) const;
    void setLevelForIndex(float level, qint64 row);
    std::shared_ptr<QZSubchannel> subchannelForIndex(qint64 row) const;
    std::shared_ptr<QZSubchannel> subchannelForSubindex(qint64 subindex) const;
    const QZSubindexLevelRef *refForSubindex(qint64 subindex) const;
    void addLevelsToColorSubindexArray(QZColorSubindexArray &array) const;

private:
    QList<QZSubindexLevelRef> m_refs;
};

} // namespace tessaline
