/*
 * Turns edits from the user into changes of cues, and gives single cues and the highlighted
 * channels of the patch the same write path. A level, mark or part first passes a range check and
 * then goes to the document; a number, time, follow, link or action text registers a closure that
 * calls its own setter with the old value, so undo and redo use the same code. Edits over several
 * channels run inside an undo group, some also inside a pair of refresh steps whose order decides
 * when the output is sent during undo and redo. Relative changes start from the level a cue plays,
 * which with tracking may come from an earlier cue. Changes to playing state take the document's
 * live state lock, which is recursive, so locked code may call other locking methods.
 */
#include "commandline/QZDocumentEditor.h"

#include "cues/QZCue.h"
#include "cues/QZCueNumberText.h"
#include "cues/QZCueList.h"
#include "cues/QZCueTime.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueChannelsUndo.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "platform/CTNumberText.h"
#include "foundation/CTTextConversions.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tessaline {

namespace {

// The fine half of a 16-bit parameter is kept this many subindices above it.
constexpr qint64 kFineSubindexOffset = 500;
// DMX steps to percent for the "+e" and "-e" level texts.
constexpr double kDmxStepPercent = 0.39215;
// The two axes that a scroll can swap and that it records together.
constexpr qint64 kPan = 2;
constexpr qint64 kTilt = 4;

// Selects the time that setTimeField reads and writes, so one routine and one undo closure serve
// four setters. There, DownDelay is the default branch of both switches.
enum TimeField { Up, Down, UpDelay, DownDelay };

} // namespace

// Only a reference is kept, so the document has to outlive the editor and the undo closures that
// capture it.
QZDocumentEditor::QZDocumentEditor(QZCueDocument &document) : m_doc(document) {}

// Groups nest, so each call needs its endUndoGroup; what is registered in between is undone as one
// step.
void QZDocumentEditor::beginUndoGroup()
{
    m_doc.undoManager().beginUndoGrouping();
}

void QZDocumentEditor::endUndoGroup()
{
    m_doc.undoManager().endUndoGrouping();
}

void QZDocumentEditor::setUndoName(const QString &name)
{
    // Inside a larger edit (a typed command, a menu item) the larger edit's
    // name stands.
    CTUndoManager &undo = m_doc.undoManager();
    // Level 1 means that only the caller's own group is open. With a typed command's group around
    // it the level is 2 and this name is dropped; with no group open, level 0, nothing is named
    // either.
    if (undo.groupingLevel() == 1)
        undo.setActionName(name);
}

// Because the mutex is recursive, fn may call methods such as setTimeField that lock it again on
// the same thread.
void QZDocumentEditor::withLiveStateLock(const std::function<void()> &fn)
{
    std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
    fn();
}

void QZDocumentEditor::setCueChannelsWithUndo(const std::shared_ptr<QZCue> &cue, QZCue::ChannelArray channels)
{
    // The undo closure holds the document, not the editor, which may go first.
    tessaline::setCueChannelsWithUndo(m_doc, cue, std::move(channels));
}

// Runs an edit on a scratch copy of what the cue plays, then writes back just the levels the edit
// touched. If 50 is played and the edit sets 80, 80 is written; if it sets and marks 50, 50 is
// written; an untouched, unmarked 50 is skipped and goes on tracking from earlier cues.
void QZDocumentEditor::editPlayedLevels(const std::shared_ptr<QZCue> &cue,
                                        const std::function<void(QZCue &played)> &edit)
{
    if (!cue)
        return;
    // The played cue stays unedited as the base of the comparison; the copy takes the edit.
    const auto played = m_doc.trackedLevels().playedCue(*cue);
    const auto wanted = played->copy();
    // The copy is laid out on the show's patch, as the cue is, so an edit
    // that asks the patch (a group's levels highlight their channels) works
    // on it as on the cue.
    wanted->setDocument(&m_doc);
    // Unmarked, so that a mark afterwards says the edit set that level.
    wanted->markAll(false);
    // Nothing has reached the real cue yet; that happens in the loop below, through the undoable
    // level setter.
    edit(*wanted);
    // Keeps the index valid in both arrays should the edit change the number of channels.
    const size_t n = std::min(played->channels().size(), wanted->channels().size());
    // The changed levels run on into the cues after it together, cue by cue.
    QZCueDocument::TrackedLevelsBatch batch(m_doc, cue);
    for (size_t i = 0; i < n; ++i)
        for (const QZQLevel &level : wanted->channels()[i].levels()) {
            // Null when the played cue has no such parameter; a level that exists in the copy
            // alone is not written.
            const QZQLevel *was = played->channels()[i].qLevelForSubindex(level.subindex());
            // A level the edit sets is written even at the level played
            // (and already marked): the cue holds it as its own change, and
            // with tracking on it runs on into the cues after, as a typed
            // level does.
            if (was && (was->level() != level.level() || level.mark()))
                setCueChannelSubindexLevel(cue, qint64(i) + 1, level.subindex(), float(level.level()));
        }
}

void QZDocumentEditor::dimUnselectedChannels()
{
    // While the live cue runs, its levels are changed in place under the lock and sent at once.
    // This path returns before any undo step is made.
    if (m_doc.liveMode() && m_doc.liveCue()->isRunning()) {
        withLiveStateLock([&] { m_doc.liveCue()->dimUnselectedChannels(); });
        sendToOutput();
        return;
    }
    const auto cue = currentCueForMode();
    if (!cue)
        return;
    const auto dim = [](QZCue &levels) { levels.dimUnselectedChannels(); };
    undoableEdit(QStringLiteral("Dim Unselected Channels"), [&] {
        // A group or sub has no cues after it to track into.
        if (m_doc.currentCueList() == m_doc.cues())
            editPlayedLevels(cue, dim);
        else
            editCueChannelsUndoably(cue, dim);
    });
}

// Gives the document a copy of the list through its undoable setter and returns that copy. The
// caller makes its changes on the returned list, leaving the list passed in as the earlier state.
std::shared_ptr<QZCueList> QZDocumentEditor::listWithUndo(const std::shared_ptr<QZCueList> &list)
{
    auto fresh = list->copy();
    // Lists are told apart by pointer, so a list that is neither the groups nor the subs is
    // handled as the cues.
    if (list == m_doc.groups())
        m_doc.setGroupsWithUndo(fresh);
    else if (list == m_doc.subs())
        m_doc.setSubsWithUndo(fresh);
    else
        m_doc.setCuesWithUndo(fresh);
    return fresh;
}

// ---- refresh bracket ----

void QZDocumentEditor::updateDisplayForUndo()
{
    // Registered first, so it runs last when the group is undone (and redone).
    m_doc.undoManager().registerUndoWithTarget(this, [this] { updateDisplayForUndo(); sendToOutput(); });
}

// Closes the refresh bracket and has to be called after the edits. Undo works backwards, so it
// runs this step first; running it registers it again ahead of the restored levels, and redo,
// again in reverse, reaches it last, when the levels are back in place.
void QZDocumentEditor::updateDisplayNowForRedo()
{
    m_doc.undoManager().registerUndoWithTarget(this, [this] { updateDisplayNowForRedo(); });
    sendToOutput();
}

void QZDocumentEditor::sendToOutput()
{
    // The windows follow on the output loop's next throttled refresh.
    m_doc.cueDisplayNeedsUpdate();
    m_doc.sendCurrentCueToDMXInterface();
    // Playback is optional. Without it the document still sends its own current cue; with it the
    // sub buffer is rebuilt before playback sends, so that the send uses the new sub levels.
    if (m_playback) {
        m_playback->updateSubBuffer();
        m_playback->sendCurrentCueToDMXInterface();
    }
}

// ---- levels, marks, parts ----

bool QZDocumentEditor::acceptsCueChannelSubindex(const std::shared_ptr<QZCue> &cue, qint64 channel,
                                                 qint64 subindex) const
{
    if (!cue)
        return false;
    // Channels count from 1, so in a patch of 48 both 0 and 49 are refused. A subindex has no
    // upper bound here, since fine halves lie 500 above their coarse ones.
    if (channel < 1 || channel > m_doc.numberOfChannels() || subindex < 0) {
        CTLog::log(QStringLiteral("Level refused: channel %1 subindex %2 is outside the patch").arg(channel).arg(subindex));
        return false;
    }
    return true;
}

// The undoable way for a level into a cue. A missing cue or a channel outside the patch is
// ignored, so callers may loop without checking first. The level is not clamped here; the bump and
// full resolution methods limit theirs beforehand.
void QZDocumentEditor::setCueChannelSubindexLevel(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                                  float level)
{
    if (acceptsCueChannelSubindex(cue, channel, subindex))
        m_doc.recordCueChannelSubindexLevel(cue, channel, subindex, level);
}

void QZDocumentEditor::setCueChannelSubindexMark(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                                 bool mark)
{
    if (acceptsCueChannelSubindex(cue, channel, subindex))
        m_doc.setCueChannelSubindexMark(cue, channel, subindex, mark);
}

void QZDocumentEditor::setCueChannelSubindexPart(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                                 qint64 part)
{
    if (acceptsCueChannelSubindex(cue, channel, subindex))
        m_doc.setCueChannelSubindexPart(cue, channel, subindex, part);
}

float QZDocumentEditor::levelBump() const
{
    return m_doc.settings().levelBump();
}

// Reads a typed level. "++" and "--" step by the bump from the settings, "+e" and "-e" by DMX
// steps, "+p" and "-p" by percent, a plain sign by a level but only where something is playing,
// and other text is an absolute level.
void QZDocumentEditor::setCueChannelSubindexLevelString(const std::shared_ptr<QZCue> &cue, qint64 channel,
                                                        qint64 subindex, const QString &text)
{
    if (!acceptsCueChannelSubindex(cue, channel, subindex))
        return;
    // Tested before the single sign, which would otherwise take "++" as a plus followed by the
    // text "+".
    if (text == QLatin1String("--") || text == QLatin1String("++")) {
        bumpCueChannelSubindexByUp(cue, channel, subindex, levelBump(), text[0] == u'+');
        return;
    }
    const QChar first = text.isEmpty() ? QChar() : text[0];
    if (first == u'-' || first == u'+') {
        const bool up = first == u'+';
        if (text.startsWith(QLatin1String(up ? "+e" : "-e"))) {
            // "+e10" gives 10 * 0.39215 = 3.9215 percent, so a parameter playing at 50 goes to
            // about 53.92.
            const float step = float(double(floatValue(QStringView(text).mid(2))) * kDmxStepPercent);
            bumpCueChannelSubindexByUp(cue, channel, subindex, step, up);
        } else if (text.startsWith(QLatin1String(up ? "+p" : "-p"))) {
            bumpCueChannelSubindexByUp(cue, channel, subindex, floatValue(QStringView(text).mid(2)), up);
        } else {
            // NaN stands for text that is no level; the cue is then left as it was.
            const double step = percentFromLevelString(text.mid(1));
            if (!std::isnan(step))
                bumpIfActiveInCueChannelSubindexByUp(cue, channel, subindex, float(step), up);
        }
        return;
    }
    const double level = percentFromLevelString(text);
    if (std::isnan(level))
        return;
    setCueChannelSubindexLevel(cue, channel, subindex, float(level));
    // Only an absolute level is reported as the last level; the relative forms have returned
    // before this point.
    if (m_lastLevel)
        m_lastLevel(float(level));
}

// Splits a level over a coarse and a fine parameter, as a 16-bit value. Without a fine partner the
// level is written whole.
void QZDocumentEditor::setCueChannelSubindexFullResLevel(const std::shared_ptr<QZCue> &cue, qint64 channel,
                                                         qint64 subindex, float level)
{
    if (!acceptsCueChannelSubindex(cue, channel, subindex))
        return;
    const qint64 fine = subindex + kFineSubindexOffset;
    // Subindex 2 has its fine half at 502. A subindex of 500 or more is itself a fine half and is
    // not split again.
    if (subindex >= kFineSubindexOffset || !cue->qLevelForChannelSubindex(channel, fine)) {
        setCueChannelSubindexLevel(cue, channel, subindex, level);
        return;
    }
    const float clamped = level >= 0.0f ? std::min(level, 100.0f) : 0.0f; // NaN is 0
    // Each byte is stored as a percentage of 255. A level of 50 gives 32767 after truncation, that
    // is high byte 127 and low byte 255, stored as about 49.8 and 100; a level of 100 gives 255
    // and 255, so both halves hold 100.
    const auto v = qint64(clamped / 100.0f * 65535.0f);
    setCueChannelSubindexLevel(cue, channel, subindex, float(v >> 8) / 255.0f * 100.0f);
    setCueChannelSubindexLevel(cue, channel, fine, float(v & 255) / 255.0f * 100.0f);
}

// Only an absolute level is split over both halves. A signed text steps just the parameter given,
// the "e" and "p" forms have no branch here, and the last level is not reported.
void QZDocumentEditor::setCueChannelSubindexFullResLevelString(const std::shared_ptr<QZCue> &cue, qint64 channel,
                                                               qint64 subindex, const QString &text)
{
    if (text == QLatin1String("--") || text == QLatin1String("++")) {
        bumpCueChannelSubindexByUp(cue, channel, subindex, levelBump(), text[0] == u'+');
        return;
    }
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        const double step = percentFromLevelString(text.mid(1));
        if (!std::isnan(step))
            bumpIfActiveInCueChannelSubindexByUp(cue, channel, subindex, float(step), text[0] == u'+');
        return;
    }
    const double level = percentFromLevelString(text);
    if (!std::isnan(level))
        setCueChannelSubindexFullResLevel(cue, channel, subindex, float(level));
}

void QZDocumentEditor::setCueChannelSubindexFullResMark(const std::shared_ptr<QZCue> &cue, qint64 channel,
                                                        qint64 subindex, bool mark)
{
    if (!acceptsCueChannelSubindex(cue, channel, subindex))
        return;
    // The fine half is marked only if the channel has one, so that the two halves of a value carry
    // the same mark.
    if (cue->qLevelForChannelSubindex(channel, subindex + kFineSubindexOffset))
        setCueChannelSubindexMark(cue, channel, subindex + kFineSubindexOffset, mark);
    setCueChannelSubindexMark(cue, channel, subindex, mark);
}

void QZDocumentEditor::bumpCueChannelSubindexByUp(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                                  float step, bool up)
{
    if (!acceptsCueChannelSubindex(cue, channel, subindex))
        return;
    // Starts from the played level, not the one stored in the cue, so a tracked level moves from
    // where it is seen. The result stops at the ends: 95 raised by 10 becomes 100, 3 lowered by 10
    // becomes 0.
    const float old = float(m_doc.playedLevelForCueChannelSubindex(*cue, channel, subindex));
    setCueChannelSubindexLevel(cue, channel, subindex, up ? std::min(old + step, 100.0f) : std::max(old - step, 0.0f));
}

// A parameter playing at 0 is skipped, so "+10" over a group of channels raises those that are on
// and leaves the dark ones dark.
void QZDocumentEditor::bumpIfActiveInCueChannelSubindexByUp(const std::shared_ptr<QZCue> &cue, qint64 channel,
                                                            qint64 subindex, float step, bool up)
{
    if (acceptsCueChannelSubindex(cue, channel, subindex)
        && m_doc.playedLevelForCueChannelSubindex(*cue, channel, subindex) > 0)
        bumpCueChannelSubindexByUp(cue, channel, subindex, step, up);
}

void QZDocumentEditor::setCueAddressLevel(const std::shared_ptr<QZCue> &cue, qint64 address, float level)
{
    const auto setup = m_doc.channelsSetup();
    if (!setup)
        return;
    // An address may belong to no channel; nothing is written then. Position 4 in the patch is
    // channel 5.
    const auto ref = setup->channelAndSubindexForAddress(address);
    // The reference holds the channel's position in the patch, from 0.
    if (ref && ref->index() != QZCue::kNotFound)
        setCueChannelSubindexLevel(cue, ref->index() + 1, ref->subindex(), level);
}

// ---- cue fields ----

void QZDocumentEditor::setCueNumberObject(const std::shared_ptr<QZCue> &cue, const QString &number)
{
    if (!cue)
        return;
    // The uniqueness check looks only in the list that holds the cue, so a cue and a group may
    // share a number. Entering a cue's own number again passes, because the cue found is the cue
    // itself.
    const float value = floatValue(number);
    // Two cues of one list never share a number: refused, nothing registered.
    for (const auto &list : {m_doc.cues(), m_doc.groups(), m_doc.subs()})
        if (list && list->indexOfCue(cue.get()) != QZCue::kNotFound)
            if (const auto other = list->existingCueForCueNumber(value); other && other != cue) {
                CTLog::reportStatusLevel(QStringLiteral("Cue %1 exists already.").arg(other->numberString()), StatusLevelNotice);
                return;
            }
    // A cue moved to another place in the list plays what it played, and so
    // does every other cue.
    m_doc.undoManager().registerUndoWithTarget(cue.get(),
                                               [this, cue, old = QZCueNumberText::exactText(cue->number())] {
                                                   // Undo returns through this same setter, which
                                                   // registers the opposite step for redo. The old
                                                   // number travels as exact text because the setter
                                                   // parses text, and a rounded form could come back as
                                                   // another number.
                                                   setCueNumberObject(cue, old);
                                               });
    setCueNumber(cue, value);
}

// Registers no undo; setCueNumberObject does that before calling here. Sorting has to follow the
// change, since the list in view is ordered by number.
void QZDocumentEditor::setCueNumber(const std::shared_ptr<QZCue> &cue, float number)
{
    if (!cue)
        return;
    cue->setNumber(number);
    if (const auto list = m_doc.currentCueList())
        list->sortCues();
}

void QZDocumentEditor::setTimeField(const std::shared_ptr<QZCue> &cue, qint64 part, const QString &time, int field)
{
    if (!cue)
        return;
    // The old time is read as text before anything changes, so undo can pass it through the same
    // parsing as typed input.
    QString old;
    switch (field) {
    case Up: old = cue->upStringForPart(part); break;
    case Down: old = cue->downStringForPart(part); break;
    case UpDelay: old = cue->upDelayStringForPart(part); break;
    default: old = cue->downDelayStringForPart(part); break;
    }
    // The closure captures the shared pointer, which keeps the cue alive for as long as the undo
    // step exists, even if the cue has left its list.
    m_doc.undoManager().registerUndoWithTarget(cue.get(), [this, cue, part, old, field] {
        setTimeField(cue, part, old, field);
    });
    // Up and down are required times (empty or negative is 0); delays are
    // optional (empty is none, -1).
    const bool required = field == Up || field == Down;
    const double seconds = required ? QZCueTime::secondsWithRequiredTimeString(time)
                                    : (time.isEmpty() ? -1.0 : QZCueTime::secondsWithTimeString(time));
    // The lock covers just the write; the text has been parsed and the undo step registered before
    // it is taken.
    std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
    switch (field) {
    case Up: cue->setUpPart(seconds, part); break;
    case Down: cue->setDownPart(seconds, part); break;
    case UpDelay: cue->setUpDelayPart(seconds, part); break;
    default: cue->setDownDelayPart(seconds, part); break;
    }
}

void QZDocumentEditor::setCuePartUptimeObject(const std::shared_ptr<QZCue> &cue, qint64 part, const QString &time)
{
    setTimeField(cue, part, time, Up);
}

void QZDocumentEditor::setCuePartDowntimeObject(const std::shared_ptr<QZCue> &cue, qint64 part, const QString &time)
{
    setTimeField(cue, part, time, Down);
}

void QZDocumentEditor::setCuePartUpdelayObject(const std::shared_ptr<QZCue> &cue, qint64 part, const QString &time)
{
    setTimeField(cue, part, time, UpDelay);
}

void QZDocumentEditor::setCuePartDowndelayObject(const std::shared_ptr<QZCue> &cue, qint64 part,
                                                 const QString &time)
{
    setTimeField(cue, part, time, DownDelay);
}

void QZDocumentEditor::setCueFollowObject(const std::shared_ptr<QZCue> &cue, const QString &time)
{
    if (!cue)
        return;
    m_doc.undoManager().registerUndoWithTarget(cue.get(), [this, cue, old = cue->followonString()] {
        setCueFollowObject(cue, old);
    });
    std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
    // An empty text stores -1, no follow time, which differs from "0", a follow time of zero
    // seconds.
    cue->setFollowon(time.isEmpty() ? -1.0 : QZCueTime::secondsWithTimeString(time));
}

void QZDocumentEditor::setCueLinkObject(const std::shared_ptr<QZCue> &cue, const QString &link)
{
    if (!cue)
        return;
    m_doc.undoManager().registerUndoWithTarget(cue.get(), [this, cue, old = cue->linkString()] {
        setCueLinkObject(cue, old);
    });
    // A link is held as a cue number, with -1 for none; the number is not checked against the list
    // here.
    cue->setLink(link.isEmpty() ? -1.0f : floatValue(link));
}

void QZDocumentEditor::setCueScriptPath(const std::shared_ptr<QZCue> &cue, const QString &actions)
{
    if (!cue)
        return;
    // The actions are saved in their text form, the form setActionsWithString reads, so undo can
    // rebuild them from it.
    m_doc.undoManager().registerUndoWithTarget(cue.get(), [this, cue, old = cue->actionsStringRepresentation()] {
        setCueScriptPath(cue, old);
    });
    cue->setActionsWithString(actions);
}

// ---- highlighted channels ----

std::shared_ptr<QZCue> QZDocumentEditor::currentCueForMode() const
{
    // The result may be null, for which callers either return early or rely on the range check to
    // refuse each write.
    return m_doc.currentCueForMode(m_doc.displayMode());
}

// Calls fn with channel numbers from 1 upwards, in patch order. Without a patch it does nothing,
// so code inside fn may use the patch without testing for it.
template <typename Fn> void QZDocumentEditor::forEachHighlightedChannel(Fn fn) const
{
    const auto setup = m_doc.channelsSetup();
    if (!setup)
        return;
    const qint64 n = setup->numberOfChannels();
    for (qint64 ch = 1; ch <= n; ++ch)
        if (setup->highlightForChannelAtNumber(ch))
            fn(ch);
}

// Runs the script only if asked, in live mode, with playback attached and the live cue at rest; a
// running live cue is left alone.
void QZDocumentEditor::runUpdateScriptImmediatelyIfLive(bool update)
{
    if (update && m_playback && m_doc.liveMode() && !m_doc.liveCue()->isRunning())
        m_playback->runUpdateScriptImmediately();
}

void QZDocumentEditor::setHighlightedChannelsLevelSubindexUpdate(float level, qint64 subindex, bool update)
{
    const auto cue = currentCueForMode();
    // Returning before the group is opened avoids leaving an empty undo step behind.
    if (!cue || cue->numberOfChannels() == 0)
        return;
    CTUndoManager &undo = m_doc.undoManager();
    undo.beginUndoGrouping();
    // A step's name is a title ("Undo Intensity Level"), whatever case the
    // parameter's key is written in.
    QString title = m_doc.titleForSubindex(subindex);
    // An empty title has no first letter to raise, and indexing it would be out of range.
    if (!title.isEmpty())
        title[0] = title[0].toUpper();
    setUndoName(title + QStringLiteral(" Level"));
    // The bracket has to surround the level writes: this call before the first of them,
    // updateDisplayNowForRedo after the last, and both inside the group.
    updateDisplayForUndo();
    forEachHighlightedChannel([&](qint64 ch) {
        setCueChannelSubindexLevel(cue, ch, subindex, level);
        setCueChannelSubindexMark(cue, ch, subindex, true);
    });
    runUpdateScriptImmediatelyIfLive(update);
    updateDisplayNowForRedo();
    undo.endUndoGrouping();
}

// Writes and marks without a group or refresh of its own, so a caller that wants one undo step has
// to supply them, as setLevelOfHighlightedChannels does.
void QZDocumentEditor::setLevelOfHighlightedChannelsSubindex(double level, qint64 subindex)
{
    const auto cue = currentCueForMode();
    forEachHighlightedChannel([&](qint64 ch) {
        setCueChannelSubindexLevel(cue, ch, subindex, float(level));
        setCueChannelSubindexMark(cue, ch, subindex, true);
    });
}

void QZDocumentEditor::setLevelOfHighlightedChannels(double level)
{
    CTUndoManager &undo = m_doc.undoManager();
    undo.beginUndoGrouping();
    updateDisplayForUndo();
    setLevelOfHighlightedChannelsSubindex(level, m_doc.currentSubindex());
    updateDisplayNowForRedo();
    undo.endUndoGrouping();
}

// Moves the current parameter of the highlighted channels by delta. The undoable form is grouped
// and bracketed; the other writes straight into the cue and registers no undo step here.
void QZDocumentEditor::deltaLevelsOfHighlightedChannelsSwapPanTiltUndoable(double delta, bool swap, bool undoable)
{
    const auto cue = currentCueForMode();
    if (!cue)
        return;
    qint64 target = m_doc.currentSubindex();
    // Decided before the swap, so a scroll on either axis still counts as a pair. With pan current
    // and swap set, the target becomes tilt and the other axis is pan.
    const bool pair = target == kPan || target == kTilt;
    if (pair && swap)
        target = target == kPan ? kTilt : kPan;
    const qint64 other = target == kPan ? kTilt : kPan;
    CTUndoManager &undo = m_doc.undoManager();
    if (undoable) {
        undo.beginUndoGrouping();
        setUndoName(QStringLiteral("Scroll Level"));
        updateDisplayForUndo();
    }
    forEachHighlightedChannel([&](qint64 ch) {
        // Each channel moves from its own played level, so differences between channels remain
        // until one reaches an end: with delta 5, 40 becomes 45 and 98 becomes 100.
        const float level =
            float(std::clamp(m_doc.playedLevelForCueChannelSubindex(*cue, ch, target) + delta, 0.0, 100.0));
        if (!undoable) {
            // The direct write below does not pass through the level setter, so the range check
            // and the document's own refusal are asked for here.
            if (acceptsCueChannelSubindex(cue, ch, target) && !m_doc.refusesLevelEdit(*cue, ch, target)) {
                // Read before the write, because tracking needs to know which level the following
                // cues may have carried on from this one.
                const float from = float(cue->levelForChannelSubindex(ch, target));
                {
                    std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
                    cue->setChannelSubindexLevel(ch, target, level);
                    // A change recorded in the entry (a cue, a group, a sub), as
                    // the write path marks it; the live cue takes it unmarked.
                    if (cue != std::static_pointer_cast<QZCue>(m_doc.liveCue()))
                        cue->setChannelSubindexMark(ch, target, true);
                }
                m_doc.trackLevelOnFromCue(cue, ch, target, from, false);
            }
            // Leaves the lambda only, so the loop goes on with the next highlighted channel.
            return;
        }
        setCueChannelSubindexLevel(cue, ch, target, level);
        setCueChannelSubindexMark(cue, ch, target, true);
        if (pair) {
            // Both axes are recorded, the other at the level it plays.
            setCueChannelSubindexLevel(cue, ch, other, float(m_doc.playedLevelForCueChannelSubindex(*cue, ch, other)));
        }
    });
    if (undoable) {
        updateDisplayNowForRedo();
        undo.endUndoGrouping();
    } else {
        // No refresh steps were registered on this path, so the output is sent once here, after
        // the last channel.
        sendToOutput();
    }
}

// Looks the level up in each channel's own table, so one value can give different levels on
// different channels. It opens no undo group; the caller does that if the change is to be one
// step.
template <typename LevelFn>
void QZDocumentEditor::setHighlightedChannelsDefinedLevel(qint64 subindex, LevelFn levelOf)
{
    const auto cue = currentCueForMode();
    const auto setup = m_doc.channelsSetup();
    forEachHighlightedChannel([&](qint64 ch) {
        const auto sc = setup->subchannelForNumberSubindex(ch, subindex);
        if (!sc)
            return;
        // A channel that does not define the value is left as it is.
        const float level = levelOf(*sc);
        // A negative level means the channel does not define the value. Zero is a real level and
        // is written.
        if (level < 0)
            return;
        setCueChannelSubindexLevel(cue, ch, subindex, level);
        setCueChannelSubindexMark(cue, ch, subindex, true);
    });
}

void QZDocumentEditor::setDefinedValueOfHighlightedChannelsSubindex(const QString &name, qint64 subindex)
{
    setHighlightedChannelsDefinedLevel(subindex, [&](const QZSubchannel &sc) { return sc.levelForDefinedValue(name); });
}

void QZDocumentEditor::setDefinedValueAtIndexOfHighlightedChannelsWithSubindex(qint64 index, qint64 subindex)
{
    setHighlightedChannelsDefinedLevel(subindex,
                                       [&](const QZSubchannel &sc) { return sc.levelForDefinedValueAtIndex(index); });
}

// An empty list stands for the current parameter, not for no parameter.
QList<qint64> QZDocumentEditor::subindicesOrCurrent(const QList<qint64> &subindices) const
{
    return subindices.isEmpty() ? QList<qint64>{m_doc.currentSubindex()} : subindices;
}

// Goes channel by channel and, within a channel, in the order of the list: channels 3 and 5 with
// subindices 2 and 4 give 3/2, 3/4, 5/2, 5/4. With highlightedOnly false it covers the whole
// patch. Without a cue or a patch fn is never called.
template <typename Fn>
void QZDocumentEditor::forEachChosenParameter(const QList<qint64> &subindices, bool highlightedOnly, Fn fn)
{
    const auto cue = currentCueForMode();
    const auto setup = m_doc.channelsSetup();
    if (!cue || !setup)
        return;
    const QList<qint64> chosen = subindicesOrCurrent(subindices);
    const qint64 n = setup->numberOfChannels();
    for (qint64 ch = 1; ch <= n; ++ch)
        if (!highlightedOnly || setup->highlightForChannelAtNumber(ch))
            for (qint64 subindex : chosen)
                fn(cue, *setup, ch, subindex);
}

// Sets or clears marks and leaves levels alone. The changes form one undo step, but no refresh is
// registered or sent here.
void QZDocumentEditor::setMarkOfHighlightedChannels(bool mark, bool highlightedOnly, const QList<qint64> &subindices)
{
    CTUndoManager &undo = m_doc.undoManager();
    undo.beginUndoGrouping();
    forEachChosenParameter(subindices, highlightedOnly,
                           [&](const std::shared_ptr<QZCue> &cue, QZChannelsSetup &, qint64 ch, qint64 subindex) {
                               setCueChannelSubindexMark(cue, ch, subindex, mark);
                           });
    undo.endUndoGrouping();
}

void QZDocumentEditor::setLevelsOfChosenParametersFromCue(const QZCue &from, bool highlightedOnly,
                                                          const QList<qint64> &subindices)
{
    forEachChosenParameter(subindices, highlightedOnly,
                           [&](const std::shared_ptr<QZCue> &cue, QZChannelsSetup &, qint64 ch, qint64 subindex) {
                               const QZQLevel *level = from.qLevelForChannelSubindex(ch, subindex);
                               // The mark tested is that of the cue being edited, not of the
                               // source. A marked parameter takes the source's level; an unmarked
                               // one keeps its own even if the source differs.
                               if (level && cue->markForChannelSubindex(ch, subindex))
                                   setCueChannelSubindexLevel(cue, ch, subindex, float(level->level()));
                           });
}

void QZDocumentEditor::unmarkLiveCue()
{
    {
        // The inner block ends the lock before playback rebuilds its sub buffer.
        std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
        m_doc.liveCue()->markAll(false);
    }
    if (m_playback)
        m_playback->updateSubBuffer();
}

// Sends home each parameter in a channel's template, whichever one is current;
// sendHighlightedChannelsToHome does so for chosen parameters alone. A channel without a template
// is skipped.
void QZDocumentEditor::sendChannelsCompletelyHomeHighlightedOnly(bool highlightedOnly)
{
    const auto cue = currentCueForMode();
    const auto setup = m_doc.channelsSetup();
    if (!cue || !setup)
        return;
    CTUndoManager &undo = m_doc.undoManager();
    undo.beginUndoGrouping();
    for (qint64 ch = 1; ch <= setup->numberOfChannels(); ++ch) {
        if (highlightedOnly && !setup->highlightForChannelAtNumber(ch))
            continue;
        const auto tmpl = setup->channelTemplateForNumber(ch);
        if (!tmpl)
            continue;
        for (const auto &ref : tmpl->subchannelrefs())
            setCueChannelSubindexLevel(cue, ch, ref->subindex(),
                                       float(setup->homeForChannelNumberSubindex(ch, ref->subindex())));
    }
    undo.endUndoGrouping();
}

void QZDocumentEditor::sendHighlightedChannelsToHome(const QList<qint64> &subindices)
{
    CTUndoManager &undo = m_doc.undoManager();
    undo.beginUndoGrouping();
    forEachChosenParameter(subindices, true,
                           [&](const std::shared_ptr<QZCue> &cue, QZChannelsSetup &setup, qint64 ch, qint64 subindex) {
                               // Home is looked up per channel and parameter, so channels may end
                               // at different levels. The level is written but not marked.
                               setCueChannelSubindexLevel(cue, ch, subindex,
                                                          float(setup.homeForChannelNumberSubindex(ch, subindex)));
                           });
    undo.endUndoGrouping();
}

// The reverse of going home: the level now played becomes the home level, stored in the patch and
// not in the cue. A tracked level counts, and no undo group is opened here.
void QZDocumentEditor::recordHomeForHighlightedChannels(const QList<qint64> &subindices)
{
    forEachChosenParameter(subindices, true,
                           [this](const std::shared_ptr<QZCue> &cue, QZChannelsSetup &setup, qint64 ch,
                                  qint64 subindex) {
                               setup.setHomeForChannelNumberSubindex(
                                   m_doc.playedLevelForCueChannelSubindex(*cue, ch, subindex), ch, subindex);
                           });
}

void QZDocumentEditor::markDifferencesWithPreviousForCue(const std::shared_ptr<QZCue> &cue)
{
    // Without a main cue list there is no previous cue to compare with.
    if (cue && m_doc.cues()) {
        std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
        m_doc.trackedLevels().markDifferencesWithPreviousForCue(*cue);
    }
}

// Runs an edit that returns the cue it changed or created, then carries the differences on into
// the cues after it when tracking is on.
void QZDocumentEditor::editingCue(const std::function<std::shared_ptr<QZCue>()> &edit)
{
    const auto list = m_doc.cues();
    // Before the edit, what the cue held, or for a new cue what the cue
    // before its place held: what changes from it is what the edit tracks on.
    struct Before
    {
        // A weak pointer, so the snapshot does not keep a cue alive that the edit removes.
        std::weak_ptr<QZCue> cue;
        QZCue::ChannelArray channels;
    };
    std::vector<Before> before;
    if (list)
        for (const auto &cue : list->cues())
            before.push_back({cue, cue->channels()});
    // The snapshot has to be complete before this call; afterwards the old levels of a changed cue
    // are gone.
    const auto cue = edit();
    if (!cue || !list || !m_doc.trackingMode())
        return;
    const qint64 index = list->indexOfCue(cue.get());
    if (index == QZCue::kNotFound)
        return;
    // Found when the cue was in the list before the edit; its own earlier levels are then the base
    // of the comparison.
    const auto was = std::find_if(before.begin(), before.end(), [&](const Before &b) { return b.cue.lock() == cue; });
    if (was != before.end()) {
        m_doc.trackChangesOnFromCue(cue, was->channels);
        return;
    }
    // A new cue placed between 4 and 6 is compared with 4. At index 0 no cue comes before it, so
    // nothing is tracked on.
    if (index > 0)
        m_doc.trackChangesOnFromCue(cue, list->cueAtIndex(index - 1)->channels());
}

// Counts the recording as a document change, then writes the temporary file so that it holds the
// new cue.
void QZDocumentEditor::cueWasRecorded()
{
    m_doc.updateChangeCount(CTDocument::ChangeKind::Done);
    m_doc.saveTemporaryFile();
}

} // namespace tessaline
