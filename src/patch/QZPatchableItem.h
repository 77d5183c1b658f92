#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tessaline {

// A small list of patch targets: addresses, channels or channel.parameter
// texts, each optionally followed by "@" and a level ("12@50"). At most one
// entry per decoded address, kept in ascending order of decoded address.
// Owns its texts. Main thread only.
class QZPatchableItem
{
public:
    QZPatchableItem() = default;
    virtual ~QZPatchableItem() = default;
    std::shared_ptr<QZPatchableItem> copy() const { return std::make_shared<QZPatchableItem>(*this); }

    const QStringList &patchArray() const { return m_patch; }
    void setPatchArray(const QStringList &patch) { m_patch = patch; }

    // The absolute address the text before "@" names.
    static qint64 decodedAddress(const QString &entry);

    bool patchContainsString(const QString &text) const;
    // The entry that decodes like the text; null when none.
    QString patchContains(const QString &text) const;
    QString patchContainsAddress(double address) const;
    // A new level replaces the entry of the same address.
    void addToPatch(const QString &text);
    void addToPatchLevel(const QString &addressText, const QString &levelText);
    bool removeFromPatch(const QString &text);
    void resetPatch() { m_patch.clear(); }
    QString patchString() const { return m_patch.join(QStringLiteral(", ")); }
    void sortPatch();

    qint64 highestAddressForUniverseStartingAddressMaximumAddresses(qint64 start, qint64 count) const;
    // The lowest decoded address; NotFound when empty.
    qint64 baseAddress() const;
    void offsetPatchBy(qint64 n);

private:
    qsizetype indexOfAddress(qint64 address) const;

    QStringList m_patch;
};

} // namespace tessaline
