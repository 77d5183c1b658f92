#pragma once

// What the output-loop jitter figures of the benchmarks share: an output that
// notes when each pass begins, and a show fading 100 channels so the loop
// runs every period.
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace tessaline {

// Notes when each output pass begins; writes nothing anywhere.
class PassStarts : public QZDMXOutputInterface
{
public:
    using Clock = std::chrono::steady_clock;

    void prepareBufferForWrite() override
    {
        const int n = m_count.load();
        if (n < int(m_starts.size())) {
            m_starts[std::size_t(n)] = Clock::now();
            m_count.store(n + 1);
        }
    }
    void writeToBufferAddressUseProfiles(Levels, QZDMXAddressUse, Levels) override {}
    void addToBufferAddressUseProfiles(Levels, QZDMXAddressUse, Levels) override {}
    void finishBufferWrite() override {}

    double p99JitterUs(double period) const
    {
        std::vector<double> jitter;
        for (int i = 1; i < m_count.load(); ++i)
            jitter.push_back(std::abs(std::chrono::duration<double>(m_starts[std::size_t(i)] - m_starts[std::size_t(i - 1)]).count() - period) * 1e6);
        if (jitter.empty())
            return 0;
        std::sort(jitter.begin(), jitter.end());
        return jitter[std::min(jitter.size() - 1, jitter.size() * 99 / 100)];
    }
    int count() const { return m_count.load(); }

private:
    std::vector<Clock::time_point> m_starts = std::vector<Clock::time_point>(100000);
    std::atomic<int> m_count{0};
};

// A new show on the manager, its cue 1 fading 100 channels for a long time.
struct FadingShow
{
    explicit FadingShow(QZFadeBufferManager &manager)
    {
        doc.windowControllerDidLoadNib();
        playback = std::make_unique<QZDocumentPlayback>(doc, QZPlaybackClock::steadyClock(), &manager);
        auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get());
        for (int c = 1; c <= 100; ++c)
            cue->setChannelSubindexLevel(c, 0, float(c));
        cue->setUp(100000);
        cue->setDown(100000);
        playback->liveController().setGoCueFieldText(QStringLiteral("1"));
        playback->liveController().go();
    }
    QZCueDocument doc;
    std::unique_ptr<QZDocumentPlayback> playback;
};

} // namespace tessaline
