#pragma once

// A saved show whose every cue has a look of its own, so the wire tells
// which cue is on stage and which one a GO runs: cue n (1 to 7) brings
// channel n to full and channels 1 to 7 but n to 0. Cues go at once, but
// cue 3, which fades in 4 s; cue 4 is followed by cue 5 after 0.3 s.
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTError.h"

#include <QString>

namespace tessaline::test {

inline constexpr int kPlaceShowCues = 7;

// Empty when written, else why not.
inline QString writePlaceShow(const QString &path)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib(); // its 100 channels, patched one to one
    for (int n = 1; n <= kPlaceShowCues; ++n) {
        const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, doc.channelsSetup().get());
        for (int channel = 1; channel <= kPlaceShowCues; ++channel)
            cue->setChannelSubindexLevel(channel, 0, channel == n ? 100 : 0);
        const double time = n == 3 ? 4 : 0;
        cue->setUp(time);
        cue->setDown(time);
        if (n == 4)
            cue->setFollowon(0.3);
    }
    CTError error;
    return doc.saveDocumentAs(path, &error) ? QString() : error.description();
}

} // namespace tessaline::test
