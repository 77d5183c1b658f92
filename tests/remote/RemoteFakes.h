/*
 * The command line, effects and MIDI fakes turn the calls they record into short texts in a calls
 * list, so one comparison shows which calls came and in what order. FakeSheet instead holds the
 * request and the completion callback until the test clicks a button or closes the sheet.
 * AnswerWhenDismissable watches an alert from a timer, so it needs a running event loop, which the
 * wait for an answer can provide.
 */
#pragma once

// Recording stand-ins for what the application fills in for remote control:
// the command line, effects and faders, MIDI output, and a question sheet.
#include "cues/QZCue.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZRemoteCommandLine.h"
#include "remote/QZRemoteEffects.h"
#include "remote/QZRemoteMIDIOut.h"
#include "remote/QZWarningAlert.h"
#include "remote/QZWarningAlertSheet.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QTimer>

namespace tessaline::test {

// The cue and last fields are inputs: a test sets them, and the two const getters return them
// without leaving an entry in calls. The cue is null until set.
struct FakeCommandLine : QZRemoteCommandLine
{
    void addCharacterFromOSCStringToCommandLine(const QString &text) override { calls << QStringLiteral("key:") + text; }
    void interpretExternalCommandString(const QString &text) override { calls << QStringLiteral("cmd:") + text; }
    // Only the overwrite flag shows in the entry, as the exclamation mark. The command text, the
    // number and the other flags are dropped, so a test cannot check them here.
    void doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(const QString &, int, bool, bool overwrite,
                                                               bool) override
    {
        calls << (overwrite ? QStringLiteral("record!") : QStringLiteral("record"));
    }
    void replaceNumberAtEndOfCommandLine(qint64 n) override { calls << QStringLiteral("number:%1").arg(n); }
    std::shared_ptr<QZCue> currentCueForCommand() const override { return cue; }
    QString lastCommand() const override { return last; }
    void markSelected() override { calls << QStringLiteral("mark"); }
    void unmarkSelected() override { calls << QStringLiteral("unmark"); }
    // Upper case keeps this entry apart from the one unmarkSelected writes.
    void unmarkLiveCue() override { calls << QStringLiteral("UNMARK"); }
    void deltaLevels(double d) override { calls << QStringLiteral("delta:%1").arg(d); }
    void setCueField(const std::shared_ptr<QZCue> &c, const QString &field, const QString &value) override
    {
        // The arg call with three strings fills all places in one pass, so a percent sign in the
        // value is not taken for a place. Cue 3 with field label and value Go gives "3:label=Go".
        // The cue must not be null.
        calls << QStringLiteral("%1:%2=%3").arg(c->numberString(), field, value);
    }

    std::shared_ptr<QZCue> cue;
    QString last;
    QStringList calls;
};

struct FakeEffects : QZRemoteEffects
{
    QString executeEFXScript(const QString &s) override
    {
        calls << QStringLiteral("efx:") + s;
        return {};
    }
    QString executeSEQScript(const QString &s) override
    {
        calls << QStringLiteral("seq:") + s;
        return {};
    }
    // The type number sits before the colon, so "efx2:x" is an action of type 2 while "efx:x" is a
    // script.
    void executeEffectAction(int t, const QString &p) override { calls << QStringLiteral("efx%1:%2").arg(t).arg(p); }
    void executeSequenceAction(int t, const QString &p) override { calls << QStringLiteral("seq%1:%2").arg(t).arg(p); }
    void nextAllFaders() override { calls << QStringLiteral("faders>"); }
    void prevAllFaders() override { calls << QStringLiteral("faders<"); }
    // The entry names the index first, although the percent comes first in the call: (50, 2) gives
    // "fader2=50".
    void setLevelFaderIndex(float percent, int index) override
    {
        calls << QStringLiteral("fader%1=%2").arg(index).arg(double(percent));
    }
    void nextForFaderIndex(int index) override { calls << QStringLiteral("fader%1>").arg(index); }
    void prevForFaderIndex(int index) override { calls << QStringLiteral("fader%1<").arg(index); }
    // Only the address is recorded, not the arguments.
    void faderOSCMessageReceived(const QZOSCMessage &m) override { calls << m.addressPatternString(); }

    QStringList calls;
};

struct FakeMIDIOut : QZRemoteMIDIOut
{
    // A fixed value, so ch9 in an entry is what appears when the caller takes its channel from
    // here.
    int channel() const override { return 9; }
    void sendMSCCommandFormatString(int c, int f, const QString &q) override { log(QStringLiteral("msc %1 %2 %3").arg(c).arg(f).arg(q)); }
    void sendMSCCommandDeviceFormatString(int c, int d, int f, const QString &q) override
    {
        // The dev prefix tells this entry from the one without a device: command 1, device 3,
        // format 2 and text 5 give "msc 1 dev3 2 5". The free text is filled in last, so percent
        // signs in it are not replaced by a later arg.
        log(QStringLiteral("msc %1 dev%2 %3 %4").arg(c).arg(d).arg(f).arg(q));
    }
    void sendMSCCommandString(int c, const QString &q) override { log(QStringLiteral("msc %1 %2").arg(c).arg(q)); }
    void sendProgramChangeChannel(int p, int ch) override { log(QStringLiteral("pc %1 ch%2").arg(p).arg(ch)); }
    void sendControlChangeValueChannel(int c, int v, int ch) override { log(QStringLiteral("cc %1=%2 ch%3").arg(c).arg(v).arg(ch)); }
    void sendNoteOnVelocityChannel(int n, int v, int ch) override { log(QStringLiteral("on %1 %2 ch%3").arg(n).arg(v).arg(ch)); }
    void sendNoteOffVelocityChannel(int n, int v, int ch) override { log(QStringLiteral("off %1 %2 ch%3").arg(n).arg(v).arg(ch)); }
    // Here the channel leads the entry, unlike the program, control and note entries, where it
    // ends them: (2, 7, 0, 127) gives "up ch2 7 0-127".
    void setUpControlChange(int ch, int c, int i, int t) override { log(QStringLiteral("up ch%1 %2 %3-%4").arg(ch).arg(c).arg(i).arg(t)); }
    void setDownControlChange(int ch, int c, int i, int t) override { log(QStringLiteral("down ch%1 %2 %3-%4").arg(ch).arg(c).arg(i).arg(t)); }
    void log(const QString &s) { calls << s; }

    QStringList calls;
};

// A sheet that stays up until answered or closed.
struct FakeSheet : QZWarningAlertSheet
{
    // Returns at once without calling done. A second call replaces the stored request and
    // callback.
    void beginSheet(const AlertRequest &request, std::function<void(int)> done) override
    {
        shown = request;
        completion = std::move(done);
        visible = true;
    }
    // Does not call the completion, so whoever waits has to notice the closing through isVisible.
    void endSheet() override { visible = false; }
    bool isVisible() const override { return visible; }
    // The sheet is hidden before the callback runs, so code inside it already sees it closed.
    // Valid only after beginSheet, since calling an empty std::function throws.
    void click(int code)
    {
        visible = false;
        completion(code);
    }

    // Kept after the sheet closes, so a test can read the request once the question has returned.
    AlertRequest shown;
    std::function<void(int)> completion;
    bool visible = false;
};

// Runs answer once the open question takes remote answers (checked every
// 10 ms); closes the sheet after the timeout so that a question nobody could
// answer fails the test instead of hanging it.
class AnswerWhenDismissable
{
public:
    // The alert and the sheet are held by reference and must outlive this object. Destroying it
    // destroys the timer, which ends the connection, so the lambda is not called with a dangling
    // this.
    AnswerWhenDismissable(const QZWarningAlert &alert, FakeSheet &sheet, std::function<void()> answer,
                          int timeoutMs = 10000)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [&alert, &sheet, answer = std::move(answer), this] {
            // Tested before the deadline, so a question that becomes answerable on the last tick
            // is still answered.
            if (alert.existingWarningAlertDismissable()) {
                // Stopped before the answer runs, so that an answer that processes events cannot
                // be started a second time.
                m_timer.stop();
                answer();
            } else if (m_waited.hasExpired()) {
                m_timer.stop();
                sheet.visible = false;
            }
        });
        // A default QDeadlineTimer counts as expired, so the limit has to be in place before the
        // first tick reads it.
        m_waited = QDeadlineTimer(timeoutMs);
        m_timer.start(10);
    }

private:
    QTimer m_timer;
    QDeadlineTimer m_waited;
};

} // namespace tessaline::test
