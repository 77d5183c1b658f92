#pragma once

#include "cues/QZCue.h"

#include <atomic>
#include <mutex>

namespace tessaline {

// A submaster: a cue-shaped set of levels mixed into the output at its own
// master level, highest-takes-precedence or inhibitive (limiting).
// Owned by the sub list. Edited on the main thread; the master level and the
// modes are read by the output thread while it mixes the subs, so the master
// level is atomic and the effect text is kept behind its own lock.
class QZSub : public QZCue
{
public:
    QZSub(QZCueDocumentInterface *document, QZChannelsSetup *channelsSetup);
    explicit QZSub(ForCopy tag);
    static std::shared_ptr<QZSub> subWithDocumentChannelsSetupUptimeDowntime(QZCueDocumentInterface *document,
                                                                            QZChannelsSetup *channelsSetup,
                                                                            float up, float down);

    std::shared_ptr<QZCue> copy() const override;
    // Also takes the sub settings (modes, master level, effect) of a sub.
    void setWithCue(const QZCue &other) override;
    // Also the sub settings.
    bool holdsTheSameAs(const QZCue &other, ChannelRecords records = ChannelRecords::Compared) const override;
    bool hasPresets() const override { return false; }
    // "number,what".
    void addCSVSummaryToMutableString(QString &text) const override;
    QString xmlIdentString() const override { return QStringLiteral("sub"); }
    // The modes, the master level, "marked" and "effect".
    void addDataToXMLRoot(CTXMLObject &root) const override;

    bool independent() const { return m_independent; }
    void setIndependent(bool on) { m_independent = on; }
    bool inhibitive() const { return m_inhibitive; }
    void setInhibitive(bool on) { m_inhibitive = on; }
    bool nonIntensityMode() const { return m_nonIntensityMode; }
    void setNonIntensityMode(bool on) { m_nonIntensityMode = on; }
    bool nonIntensitySetsLive() const { return m_nonIntensitySetsLive; }
    void setNonIntensitySetsLive(bool on) { m_nonIntensitySetsLive = on; }
    QString effectString() const;
    void setEffectString(const QString &effect);
    // Percent, 0 to 100.
    double masterLevel() const { return m_masterLevel.load(std::memory_order_relaxed); }
    void setMasterLevel(double level) { m_masterLevel.store(level, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_independent{false};
    std::atomic<bool> m_inhibitive{false};
    std::atomic<bool> m_nonIntensityMode{true};
    std::atomic<bool> m_nonIntensitySetsLive{false};
    mutable std::mutex m_effectLock;
    QString m_effectString;
    std::atomic<double> m_masterLevel{0};
};

} // namespace tessaline
