#pragma once

// A new show (100 channels patched one-to-one, cue 0 current) with its
// playback side on a manager without a thread (tests run passes), a test
// clock, a capturing output, and its command line. Alerts are answered and
// recorded by the fixture.
#include "playback/PlaybackTestSupport.h"

#include "commandline/QZCommandLineController.h"
#include "commandline/QZCommandLineFeedback.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "foundation/AlertPresenter.h"
#include "platform/CTError.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tessaline::test {

// Answers each alert with a preset button and keeps the questions.
struct RecordingAlerts : AlertPresenter
{
    int runModal(const AlertRequest &request) override
    {
        asked.push_back(request.messageText + QLatin1Char('|') + request.informativeText);
        return answer;
    }
    int answer = 0;
    std::vector<QString> asked;
};

struct RecordingFeedback : QZCommandLineFeedback
{
    void commandLineChanged(const std::optional<QString> &text) override { echoes.push_back(text); }
    void dimmerCheckChanged(const QString &dimmer) override { dimmers.push_back(dimmer); }
    std::vector<std::optional<QString>> echoes;
    std::vector<QString> dimmers;
};

class CommandLineTest : public ::testing::Test
{
protected:
    CommandLineTest()
    {
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({out});
        doc.windowControllerDidLoadNib();
        playback = std::make_unique<QZDocumentPlayback>(doc, clock, &manager);
        cl = std::make_unique<QZCommandLineController>(doc, playback.get());
        cl->setFeedback(&feedback);
        AlertPresenter::setCurrent(alerts);
        QZCommandLineController::setupShortcutsWithString(QString::fromLatin1(QZCommandLineController::kDefaultShortcuts));
    }
    ~CommandLineTest() override
    {
        AlertPresenter::setCurrent(nullptr);
        cl.reset();
        playback.reset();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }

    // Keys as typed, one character each ("\r" is Enter).
    void type(const QString &keys)
    {
        for (QChar c : keys)
            cl->addCharacterFromStringToCommandLineSetSelection(QString(c), true);
    }
    std::shared_ptr<QZCue> cue() const { return doc.currentCueForMode(doc.displayMode()); }
    double level(qint64 channel, qint64 subindex = 0) const { return cue()->levelForChannelSubindex(channel, subindex); }
    std::shared_ptr<QZCue> cueNumber(float n) const { return doc.cues()->existingCueForCueNumber(n); }
    // A pass of the output loop, then the main thread's share of it.
    void pass()
    {
        clock->set(clock->now() + 0.05);
        manager.runPass();
        drainEvents();
    }
    // The show file of the model as it stands: a save would first track and
    // mark every cue, changing the show it is asked to show.
    QByteArray showFile() { return doc.xmlObject()->nsdataWithDocType(QString()); }

    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    std::shared_ptr<CapturingOutput> out = std::make_shared<CapturingOutput>();
    QZCueDocument doc;
    std::unique_ptr<QZDocumentPlayback> playback;
    std::unique_ptr<QZCommandLineController> cl;
    RecordingFeedback feedback;
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
};

} // namespace tessaline::test
