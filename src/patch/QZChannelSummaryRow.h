#pragma once

#include <QString>

#include <memory>

namespace tessaline {

class QZChannelPart;
class QZChannelSummaryOwner;

// One row of a channel summary table: a part and the object showing the table.
// Shares the part with its channel; the owner is a back reference. Main thread only.
class QZChannelSummaryRow
{
public:
    QZChannelSummaryRow(std::shared_ptr<QZChannelPart> part, QZChannelSummaryOwner *owner);
    static std::shared_ptr<QZChannelSummaryRow> channelSummaryRowWithPartOwner(std::shared_ptr<QZChannelPart> part,
                                                                              QZChannelSummaryOwner *owner);

    const std::shared_ptr<QZChannelPart> &part() const { return m_part; }
    QZChannelSummaryOwner *owner() const { return m_owner; }

    QString infoForKey(const QString &key) const;
    // Only "patch" is editable: the owner patches the part.
    void setInfoForKey(const QString &value, const QString &key);

private:
    std::shared_ptr<QZChannelPart> m_part;
    QZChannelSummaryOwner *m_owner;
};

} // namespace tessaline
