#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaline {

class QZChannelsSetup;

// The channels of a patch gathered by the group name of their intensity part,
// groups in order of first appearance by channel number, channels ascending.
// Owns the two lists; the patch is not owned and must outlive the extractor.
// Main thread.
class QZGroupExtractor
{
public:
    explicit QZGroupExtractor(QZChannelsSetup *channelsSetup);
    virtual ~QZGroupExtractor() = default;

    const QStringList &groupList() const { return m_grouplist; }
    const QList<QList<qint64>> &channelList() const { return m_chanlist; }
    QZChannelsSetup *channelsSetup() const { return m_channelsSetup; }
    void setChannelsSetup(QZChannelsSetup *channelsSetup) { m_channelsSetup = channelsSetup; }

    // -1 when no group has the name.
    qsizetype indexOfGroup(const QString &name) const;
    // Starts a group with the channel; a null, empty or " " name is no group.
    void addGroupChannel(const QString &name, qint64 channel);
    // Gathers the groups afresh from the patch.
    void extractGroupsFromChannelsSetup();

    // The group text of the channel's intensity part; null when it has none.
    static QString groupNameForChannel(const QZChannelsSetup &channelsSetup, qint64 channel);
    static bool isGroupName(const QString &name);

private:
    QStringList m_grouplist;
    QList<QList<qint64>> m_chanlist;
    QZChannelsSetup *m_channelsSetup = nullptr;
};

} // namespace tessaline
