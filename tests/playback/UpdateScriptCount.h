/*
 * Ignores reports of levels, cues and fades and keeps two public tallies, one for ordinary and one
 * for immediate requests to run the update script.
 */
#pragma once

// Remote surfaces that only count what playback asks of the update script.
#include "playback/QZPlaybackFeedback.h"

#include <QString>

namespace tessaline::test {

struct UpdateScriptCount : QZPlaybackFeedback
{
    void subChangedLevel(const QZSub &, float) override {}
    void liveChannelsChanged() override {}
    void masterChanged(float) override {}
    void manualChanged(float) override {}
    void fadeProgressChanged(double, double) override {}
    void fadeEnded() override {}
    void runningFadeStringChanged(const QString &) override {}
    void runningCueChanged(const QString &) override {}
    void nextCueChanged(const QString &) override {}
    void lastCueChanged(const QString &) override {}
    bool synchRemoteSurfaces(bool) override { return false; }
    void runUpdateScript() override { ++requests; }
    void runUpdateScriptImmediately() override { ++immediate; }
    // Immediate requests are not included here, so the total is the sum of both counters.
    int requests = 0;
    int immediate = 0;
};

} // namespace tessaline::test
