// The command handlers of groups and subs, the other commands (part,
// display, tracking flags), dimmer check, patch and find.
#include "commandline/QZCommandHandlers.h"

#include "commandline/QZCommandLineState.h"
#include "commandline/QZCommandLineView.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZGroup.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "cues/QZGroupList.h"
#include "cues/QZSub.h"
#include "patch/HighlightedChannelsText.h"
#include "patch/QZAddressRowArray.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDimmerProfileManager.h"
#include "patch/QZSubchannel.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFadeBufferManager.h"

#include <cmath>
#include <mutex>

namespace tessaline {

namespace {

// The two markers lie below zero, outside the range of percentages, so one float can carry either
// a level or a "++" or "--" step. The sub branch turns every negative level away, so they reach
// only the levels set in a cue.
constexpr float kBumpUpMarker = -200;
constexpr float kBumpDownMarker = -300;
// Dimmer profiles: 0 to 2 are the fixed ones, then the curves.
constexpr int kProfileCount = QZDimmerProfileManager::kFirstCurveProfile + QZDimmerProfileManager::kNumberOfCurves;

} // namespace

// ---- groups and subs ----

void QZCommandHandlers::handleGroupSubCommandCommandLine(const QString &s, const QString &cl)
{
    // This branch returns before the reset of the next cue mode at the end of the method, which
    // the group and sub forms below do reach.
    if (s.startsWith(QLatin1String("record:"))) {
        doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(s.mid(7), -1, false, false, false);
        return;
    }
    const auto setup = m_doc.channelsSetup();
    // The prefix is 12 characters long. With nothing after it, the presets of the live cue are
    // updated from the group list, under the live state lock. With a number after it, that one
    // group is updated from the displayed cue.
    if (s.startsWith(QLatin1String("Updategroup:"))) {
        if (s.size() <= 12) {
            if (auto *groups = dynamic_cast<QZGroupList *>(m_doc.groups().get())) {
                std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
                m_doc.liveCue()->updateCurrentCuePresets(*groups);
            }
        } else {
            doUpdateGroupCommandString(s.mid(12));
        }
        return;
    }
    // A group or sub named but not there is said, whatever the command.
    const bool named = s.startsWith(QLatin1String("group:")) || s.startsWith(QLatin1String("Group:"))
                       || s.startsWith(QLatin1String("Group!:"))
                       || (s.startsWith(QLatin1String("sub:")) && !cl.contains(QLatin1String("set")));
    // The check takes the name up to "@" and drops a closing "^", so "group:5@50" and "group:5^"
    // both look up "5". Without an "@", indexOf gives -1 and left(-1) keeps the whole text. The
    // "set" form of a sub is left out because its number is followed by "set" and not by "@".
    if (named) {
        const bool isSub = s.startsWith(QLatin1String("sub:"));
        QString name = s.mid(s.indexOf(u':') + 1);
        name = name.left(name.indexOf(u'@'));
        if (name.endsWith(u'^'))
            name.chop(1);
        const auto list = isSub ? m_doc.subs() : m_doc.groups();
        // An empty name passes, since "group:@50" means the current group, which
        // doGroupSubAtCommandStringOptions looks up itself.
        if (!name.isEmpty() && list && !list->cueForDescriptionString(name)) {
            m_state.reportRefusedCommand(QStringLiteral("%1 %2 does not exist.").arg(entryKind(list), name));
            m_state.setNextCueCommandMode(false);
            return;
        }
    }
    if (s.startsWith(QLatin1String("group:"))) {
        const QString r = s.mid(6);
        // "@Frame" and "@select" also contain "@", so they must be tested before the plain "@", or
        // they would be read as levels. A bare "@" at the end counts as a selection. With no "@"
        // at all, live mode selects the group's channels, while otherwise the display switches to
        // mode 1 and goes to the group.
        if (cl.contains(QLatin1String("@Frame"))) {
            doGroupFrameCommandString(r);
        } else if (cl.contains(QLatin1String("@select")) || cl.endsWith(u'@')) {
            selectGroupFromCommandString(r);
            m_state.setLastCommand(setup->highlightedChannelsString());
        } else if (cl.contains(u'@')) {
            doGroupSubAtCommandStringOptions(r, 1);
        } else if (m_doc.liveMode()) {
            selectGroupFromCommandString(r + QStringLiteral("@select"));
        } else if (m_playback) {
            m_doc.setDisplayMode(1);
            m_playback->goToCue(r);
        }
    } else if (s.startsWith(QLatin1String("sub:"))) {
        const QString r = s.mid(4);
        // "set" comes first because its text also holds an "@" before the level and would
        // otherwise be taken as a master level for the sub.
        if (cl.contains(QLatin1String("set"))) {
            doSetChannelsInSubWithCommandLine(cl);
        } else if (cl.contains(QLatin1String("@Frame"))) {
            setHilitesForGroupSubCommandStringHiliteSub(cl, true);
            doFrameCommandString(textAfter(cl, "Frame"));
        } else if (cl.contains(QLatin1String("@select"))) {
            setHilitesForGroupSubCommandStringHiliteSub(cl, true);
            m_state.setLastCommand(setup->highlightedChannelsString());
        } else if (cl.contains(u'@')) {
            doGroupSubAtCommandStringOptions(r, 3);
        } else if (m_playback) {
            m_doc.setDisplayMode(2);
            m_playback->goToCue(r);
        }
    } else if (s.startsWith(QLatin1String("Group:")) || s.startsWith(QLatin1String("Group!:"))) {
        // The capital forms ask for the group to be included in the cue. A bare "Group:5" becomes
        // "5@100", that is, full level. The exclamation mark adds bit 8 to bit 4, giving 12, which
        // skips the question in live mode.
        const bool direct = s.startsWith(QLatin1String("Group!:"));
        const QString r = s.mid(direct ? 7 : 6);
        if (cl.contains(QLatin1String("@Frame")))
            doGroupFrameCommandString(r);
        else if (cl.contains(QLatin1String("@select")))
            selectGroupFromCommandString(r);
        else
            doGroupSubAtCommandStringOptions(cl.contains(u'@') ? r : r + QStringLiteral("@100"), direct ? 12 : 4);
    } else {
        // Text that matches no form leaves the next cue mode as it was.
        return;
    }
    m_state.setNextCueCommandMode(false);
}

// The options are bits: 2 picks a sub instead of a group, 4 includes the group in the cue as a
// preset, and 8 does so without asking. So 1 is a plain group level, 3 a sub level, 4 an include
// with a question and 12 one without. A closing "^" in the text has the effect of bit 4.
void QZCommandHandlers::doGroupSubAtCommandStringOptions(const QString &input, int options)
{
    QString text = input;
    bool include = options & 4;
    if (text.endsWith(u'^')) {
        text.chop(1);
        include = true;
    }
    const bool sub = options & 2;
    // With "5@50" the name is "5" and the level text "50". Without an "@" the whole text is the
    // name and the level text stays empty.
    const qsizetype at = text.indexOf(u'@');
    const QString name = at < 0 ? text : text.left(at);
    const QString levelText = at < 0 ? QString() : text.mid(at + 1);
    const auto list = sub ? m_doc.subs() : m_doc.groups();
    const auto entry = name.isEmpty() ? (sub ? m_doc.currentQZSub() : m_doc.currentQZGroup())
                                      : list->cueForDescriptionString(name);
    if (!entry)
        return;
    // A level in single quotes is a defined value and goes to its own handler. One whose closing
    // quote is absent ends the command here with nothing changed, and the size test keeps a lone
    // quote from counting as both ends.
    if (levelText.startsWith(u'\'')) {
        if (levelText.endsWith(u'\'') && levelText.size() > 1)
            doDefinedValueCommandString(levelText);
        return;
    }
    const float level = levelText == QLatin1String("++")   ? kBumpUpMarker
                        : levelText == QLatin1String("--") ? kBumpDownMarker
                                                           : float(percentFromLevelString(levelText));
    // NaN has to be stopped here, because each comparison with it is false: the test for a
    // negative level below would let it through to the sub or cue.
    if (std::isnan(level))
        return;
    if (sub) {
        auto *s = dynamic_cast<QZSub *>(entry.get());
        // A negative level, the bump markers included, does nothing to a sub. An unchanged level
        // returns early too, so no change is announced when there was none.
        if (!s || level < 0 || s->masterLevel() == double(level))
            return;
        // The playback's setter tells the surfaces itself: once per change.
        if (m_playback) {
            m_playback->setSubMasterLevel(*s, level);
        } else {
            // Without a playback nobody else announces the change, so the level is set and the
            // document told here.
            s->setMasterLevel(level);
            m_doc.subChangedLevel(*s, level);
        }
        return;
    }
    // A group is included as a preset only in display mode 0. In the other modes an include
    // request falls into the branch below, which writes the group's levels into the current cue
    // instead.
    const bool includeInCue = include && m_doc.displayMode() == 0;
    if (!includeInCue) {
        const auto cue = m_state.currentCueForCommand();
        if (!cue)
            return;
        // A group that holds no channel sets nothing: said, not answered as done.
        if (const auto *group = dynamic_cast<const QZGroup *>(entry.get()); group && group->marksNothing()) {
            m_state.reportRefusedCommand(QStringLiteral("Group %1 holds no channels.").arg(entry->numberString()));
            return;
        }
        // This call and updateDisplayNowForRedo below enclose the edit, one before the levels
        // change and one after, so their order around it must stay.
        m_editor.updateDisplayForUndo();
        // The lambda holds the entry and the level by reference, so it can only be used while this
        // method runs. Both ways of editing below share it, which keeps the levels they write the
        // same.
        const auto setLevels = [&](QZCue &c) {
            c.setLevelsFromCueSubindexLevelHtp(*entry, m_doc.currentSubindex(), level, false);
        };
        // A cue of the list takes the levels as every edit does.
        if (m_doc.cues()->indexOfCue(cue.get()) != QZCue::kNotFound)
            m_editor.editPlayedLevels(cue, setLevels);
        else
            m_editor.editCueChannelsUndoably(cue, setLevels);
        m_editor.updateDisplayNowForRedo();
        m_state.setLastLevel(level);
        m_state.setLastCommand(QStringLiteral("group: %1").arg(name));
        return;
    }
    // The preset is stored by name, so the current group, found above for an empty name, can't be
    // included without one.
    if (name.isEmpty())
        return;
    const auto cue = m_doc.liveMode() ? m_doc.liveCue()->currentCue() : m_doc.currentQZCueForCuesheet();
    auto *groups = dynamic_cast<QZGroupList *>(m_doc.groups().get());
    if (!cue || !groups)
        return;
    // Only live mode asks, and only without bit 8. Refusing leaves before the presets are copied
    // or changed.
    if (m_doc.liveMode() && !(options & 8)
        && !askToIncludeGroup(QStringLiteral("Include group %1 in cue %2?").arg(name, cue->numberString())))
        return;
    // The presets are copied before the edit below changes them; the undo action needs the old
    // list.
    const QStringList oldPresets = cue->presets();
    // The preset text is the bare name for an empty level or 100, and the whole text otherwise:
    // "5@100" stores "5", while "5@50" stores "5@50". The cue is then updated from its presets, so
    // its levels follow the new entry within the same edit.
    m_editor.editCueChannelsUndoably(cue, [&](QZCue &c) {
        c.includePresetString(levelText.isEmpty() || level == 100 ? name : text);
        c.updateWithPresets(*groups);
    });
    // The undo action keeps its own pointer to the cue and its own copy of the old presets, so
    // both outlast this method.
    m_doc.undoManager().registerUndoWithTarget(cue.get(), [cue, oldPresets] { cue->setPresets(oldPresets); });
    m_state.setLastCommand(QStringLiteral("Group: %1").arg(name));
    m_editor.sendToOutput();
}

// Returns the group found, or null for an empty name or an unknown group. A group is returned even
// when there is no cue to show highlights for, and in that case the highlights and last command
// stay unchanged.
std::shared_ptr<QZCue> QZCommandHandlers::selectGroupFromCommandString(const QString &text)
{
    const QString name = text.contains(u'@') ? text.left(text.indexOf(u'@')) : text;
    if (name.isEmpty())
        return nullptr;
    const auto group = m_doc.groups()->cueForDescriptionString(name);
    const auto cue = m_doc.currentCueForMode(m_doc.displayMode());
    if (!group || !cue)
        return group;
    // The old highlights are cleared first, so the group's channels replace the selection instead
    // of adding to it.
    m_doc.channelsSetup()->unhilightAllChannelTemplates();
    cue->setHighlightsForCueSubindexHtp(*group, 0, false);
    m_state.setLastCommand(QStringLiteral("group: %1").arg(name));
    m_state.channelsChanged();
    return group;
}

void QZCommandHandlers::doGroupFrameCommandString(const QString &text)
{
    // The frame command acts on the highlighted channels, so the group has to be selected first.
    // With "5@Frame..." the selection reads only the "5" before the "@", and the rest after
    // "@Frame" goes to the frame handler. An unknown group stops both steps.
    if (selectGroupFromCommandString(text))
        doFrameCommandString(textAfter(text, "@Frame"));
}

void QZCommandHandlers::doUpdateGroupCommandString(const QString &number)
{
    // The number must name an existing group; a missing one is reported in an alert and is not
    // created.
    const auto group = m_doc.groups()->existingCueForNumberString(number);
    if (!group) {
        AlertPresenter::ask(QStringLiteral("Cannot Update:"), QStringLiteral("Group does not exist."),
                            {QStringLiteral("OK")});
        return;
    }
    const auto source = m_doc.currentCueForMode(m_doc.displayMode());
    // When the displayed cue is the group itself there is nothing to take over, so the edit is
    // skipped and no undo step is made for it.
    if (source && source != group)
        m_editor.editCueChannelsUndoably(group, [&](QZCue &g) { g.updateLevelsFromCue(*source); });
}

void QZCommandHandlers::doSetChannelsInSubWithCommandLine(const QString &text)
{
    // "sub:", a sub number, "set", a channel, "@" and a level.
    const QString t = removeTabsAndSpaces(text);
    // In "sub:3set12@50", "set" starts at 5 and "@" is at 10. The sub number is the 1 character
    // from 4, "3"; the channel is the 2 characters from 8, "12"; the level is "50". The "@" is
    // searched from "set" onwards, so one standing earlier isn't mistaken for it.
    const qsizetype set = t.indexOf(QLatin1String("set"));
    const qsizetype at = t.indexOf(u'@', set);
    if (!t.startsWith(QLatin1String("sub:")) || set < 0 || at < 0)
        return;
    const auto sub = m_doc.subs()->existingCueForNumberString(t.mid(4, set - 4));
    const qint64 channel = integerValue(QStringView(t).mid(set + 3, at - set - 3));
    const double level = percentFromLevelString(t.mid(at + 1));
    // The sub, level and channel are all checked before the edit, so a refused command changes
    // nothing.
    if (!sub || std::isnan(level) || !m_editor.acceptsCueChannelSubindex(sub, channel, m_doc.currentSubindex()))
        return;
    m_editor.setCueChannelSubindexLevel(sub, channel, m_doc.currentSubindex(), float(level));
    // The playback's sub buffer is refreshed after the level is stored; the other order would
    // refresh it from the old level.
    if (m_playback)
        m_playback->updateSubBuffer();
}

// ---- other commands ----

void QZCommandHandlers::handleCommandCollectCommand(const QString &s)
{
    // In display mode 1 a time command is dropped, but it still counts as handled and goes no
    // further.
    if (s.startsWith(QLatin1String("time:"))) {
        if (m_doc.displayMode() != 1)
            doTimeCommandString(s);
        return;
    }
    if (s.startsWith(QLatin1String("part:"))) {
        const qint64 n = integerValue(QStringView(s).mid(5));
        const auto cue = m_doc.liveMode() ? m_doc.liveCue()->currentCue() : m_doc.currentCueForMode(m_doc.displayMode());
        if (n < 1 || !cue)
            return;
        // Typed parts count from 1 and indices from 0, with the cue itself as 0, so "part:3" asks
        // for index 2. If it is absent, the part offered is the next free one, whatever was typed:
        // a cue with 1 further part holds parts 1 and 2, so the question names 1 + 2 = 3.
        if (!cue->setCurrentPart(n - 1)) {
            if (AlertPresenter::ask(QStringLiteral("Part does not exist."),
                                    QStringLiteral("Add part %1?").arg(cue->numberOfParts() + 2),
                                    {QStringLiteral("OK"), QStringLiteral("Cancel")}) != 0)
                return;
            // Part indices count the cue itself as 0: the new part's index is
            // the count of further parts. A fade of this cue reads its parts.
            std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
            cue->addNewPartWithIDName(0);
            cue->setCurrentPart(cue->numberOfParts());
        }
        m_doc.cueDisplayNeedsUpdate();
        return;
    }
    if (s.compare(QLatin1String("UNMARK"), Qt::CaseInsensitive) == 0) {
        m_editor.unmarkLiveCue();
        return;
    }
    if (s.compare(QLatin1String("CLEARSUBS"), Qt::CaseInsensitive) == 0) {
        if (m_playback)
            m_playback->clearAllSubmasters();
        return;
    }
    // The tracking flags, in cue display mode. The apostrophe of "don't" kept
    // the blanks after it (it opens an unpaired quote): remove them all.
    const QString keyword = removeTabsAndSpaces(s);
    if (m_doc.displayMode() == 0 && keyword.contains(QLatin1String("track"))) {
        doTrackingFlagCommandString(keyword);
        return;
    }
    // A name that gives no valid subindex leaves the current one in place.
    if (s.startsWith(QLatin1String("Display:"))) {
        const qint64 subindex = m_doc.subindexForSubindexString(s.mid(8));
        if (subindex >= 0 && subindex != QZCue::kNotFound)
            m_doc.setCurrentSubindex(subindex);
    }
}

// Sets the block or the don't-track flag of one cue, chosen by the keyword's prefix. The text
// after the colon is the cue number.
void QZCommandHandlers::doTrackingFlagCommandString(const QString &keyword)
{
    struct Form
    {
        const char *keyword;
        bool blockFlag; // else the don't-track flag
        bool on;
    };
    // The flag in the last two rows means "don't track", so its sense is turned round: "dotrack:"
    // clears it and "don'ttrack:" sets it. No keyword is the start of another, so the order of the
    // rows doesn't matter, but a new row must keep to that or stand in the right place.
    static constexpr Form forms[] = {{"blocktracking:", true, true},
                                     {"don'tblocktracking:", true, false},
                                     {"dotrack:", false, false},
                                     {"don'ttrack:", false, true}};
    for (const Form &form : forms) {
        const QLatin1String word(form.keyword);
        if (!keyword.startsWith(word))
            continue;
        const QString number = keyword.mid(word.size());
        // With no number the command means the running cue in live mode and the displayed cue
        // otherwise. Only a typed number that isn't found is reported.
        const auto cue = !number.isEmpty() ? m_doc.currentCueList()->existingCueForNumberString(number)
                         : m_doc.liveMode() ? m_doc.liveCue()->currentCue()
                                            : m_doc.currentCueForMode(0);
        if (!cue) {
            if (!number.isEmpty())
                CTLog::reportStatusLevel(QStringLiteral("Cue %1 does not exist.").arg(number), StatusLevelNotice);
            return;
        }
        // The structure methods toggle, so they are called only when the flag differs from the
        // wanted state. Without that test, typing "blocktracking:" twice would switch the block
        // off again.
        if (form.blockFlag && cue->block() != form.on)
            m_structure.toggleBlockTrackingForCue(cue);
        else if (!form.blockFlag && cue->only() != form.on) {
            // Said where the operator looks: the flag changes no level now.
            const QString note = m_structure.toggleDontTrackForCue(cue);
            CTLog::log(note);
            if (m_state.view())
                m_state.view()->commandRefused(note);
        }
        return;
    }
}

void QZCommandHandlers::handleDimmerCheckCommand(const QString &s)
{
    // The buffer is null without a playback, and each use below checks for that.
    QZFadeBuffer *buffer = m_playback ? m_playback->fadeBuffer().get() : nullptr;
    // The special forms come before the plain "dimmer:" form, which shares their prefix and would
    // otherwise take "profile", "-hotpatch" and "-park" as dimmer text.
    if (s.startsWith(QLatin1String("dimmer:")) && s.contains(QLatin1String("profile"))) {
        m_state.setLastCommand(QString());
        const qint64 dimmer = integerValue(QStringView(s).mid(7));
        const qint64 profile = integerValue(textAfter(s, "profile"));
        // Dimmers run from 1 to kMaxAddress and profiles from 0 to kProfileCount - 1. Both are
        // checked before the profile is narrowed to a quint8, where a larger number would wrap
        // round to another profile.
        if (dimmer < 1 || dimmer > QZCommandParser::kMaxAddress || profile < 0 || profile >= kProfileCount) {
            CTLog::reportStatusLevel(QStringLiteral("Dimmer profile refused: %1").arg(s), StatusLevelNotice);
            return;
        }
        if (buffer)
            buffer->setProfileForDimmer(quint8(profile), dimmer);
        // Each pass maps every address through its profile: one pass now
        // sends the new curve.
        QZFadeBufferManager::sharedFadeBufferManagerOutputNeedsUpdate();
        return;
    }
    if (s.startsWith(QLatin1String("dimmer:-hotpatch"))) {
        QZDimmerProfileManager::setHotpatchEnabled(intValue(textAfter(s, "-hotpatch")) != 0);
        m_state.setLastCommand(QString());
        return;
    }
    if (s.startsWith(QLatin1String("dimmer:-park"))) {
        QZChannelsSetup::setParkEnabled(intValue(textAfter(s, "-park")) != 0);
        m_state.setLastCommand(QString());
        return;
    }
    if (s.startsWith(QLatin1String("dimmer:"))) {
        const QString rest = s.mid(7);
        const qsizetype at = rest.indexOf(u'@');
        const qint64 dimmer = integerValue(at < 0 ? QStringView(rest) : QStringView(rest).left(at));
        // Text that is empty or starts with "@" names no dimmer, so it skips the range check and
        // goes to the buffer as it is. A typed 0 passes as well.
        if ((at != 0 && !rest.isEmpty() && (dimmer < 0 || dimmer > QZCommandParser::kMaxAddress))) {
            CTLog::reportStatusLevel(QStringLiteral("Dimmer %1 is outside 1-%2.").arg(dimmer).arg(QZCommandParser::kMaxAddress), StatusLevelNotice);
        } else if (buffer) {
            buffer->setDimmerCheckWithCommandString(rest);
            m_state.setLastCommand(QStringLiteral("dimmer:"));
        }
    } else {
        // This form names a dimmer by channel: "12dimmer:3" has "dimmer:" at 2, so the channel is
        // "12" and the "3" after it picks the third subchannel, index 2. The max keeps left() from
        // getting -1 when "dimmer:" is absent, and the d > 0 test below then rejects the text.
        const qsizetype d = s.indexOf(QLatin1String("dimmer:"));
        const qint64 channel = integerValue(QStringView(s).left(std::max<qsizetype>(d, 0)));
        const qint64 k = integerValue(QStringView(s).mid(d + 7));
        const auto subchannels = m_doc.channelsSetup()->allSubchannelsForNumberSubindex(channel, 0);
        if (d > 0 && channel >= 1 && k >= 1 && k <= subchannels.size() && buffer) {
            buffer->setDimmerToCheck(subchannels[k - 1]->address());
            m_state.setLastCommand(QStringLiteral("dimmer:"));
        }
    }
    if (QZFadeBufferManager *manager = QZFadeBufferManager::sharedFadeBufferManager())
        manager->outputLoopNeedsUpdate();
    // The view is told the dimmer the buffer really holds, after a refused check as well as an
    // accepted one, and gets an empty text when none is being checked.
    const qint64 dimmer = buffer ? buffer->dimmerToCheck() : 0;
    m_state.dimmerCheckChanged(dimmer > 0 ? QString::number(dimmer) : QString());
}

// Reads the whole command, checks it, and then edits a copy of the patch which replaces the
// document's patch in one step. Each refusal comes before that step, so a refused command leaves
// the patch as it was.
void QZCommandHandlers::handlePatchCommand(const QString &s)
{
    // Each form the command takes, for the refusals.
    static const QString forms = QStringLiteral(
        "The forms: patch:ADDRESS@CHANNEL (patch:5@12), patch:ADDRESS@CHANNEL>CHANNEL (channels one after "
        "another from the address), patch:ADDRESS>ADDRESS@CHANNELpPART (a part of the channel at each address), "
        "patch:0@CHANNELS (unpatch the channels), patch:ADDRESSES@0 (unpatch the addresses), "
        "and \"@\" and a level after the channel for a dimmer's level.");
    const auto refuse = [this](const QString &why) { m_state.reportRefusedCommand(why); };
    if (!s.startsWith(QLatin1String("patch:"))) {
        refuse(QStringLiteral("\"%1\" is not a patch command. %2").arg(s, forms));
        return;
    }
    if (m_doc.patchIsLocked()) {
        refuse(QStringLiteral("The patch is locked."));
        return;
    }
    const auto setup = m_doc.channelsSetup();
    const QString body = s.mid(6);
    const qsizetype at = body.indexOf(u'@');
    QString addressText = at < 0 ? QString() : body.left(at);
    // Without an address, as in "patch:@12", the dimmer being checked stands in for it, so the
    // channel can be patched to the dimmer just found.
    if (addressText.isEmpty() && m_playback && m_playback->fadeBuffer()->dimmerToCheck() > 0)
        addressText = QString::number(m_playback->fadeBuffer()->dimmerToCheck());
    const QString rest = at < 0 ? QString() : body.mid(at + 1);
    if (at < 0 || addressText.isEmpty() || rest.isEmpty()) {
        refuse(QStringLiteral("\"%1\" names no addresses and channels. %2").arg(s, forms));
        return;
    }
    // A second "@" parts the level from the channels: "5@12@50" gives address "5", channel "12"
    // and level "50". The level is empty when there is no second "@".
    const qsizetype at2 = rest.indexOf(u'@');
    const QString channelText = at2 < 0 ? rest : rest.left(at2);
    const QString level = at2 < 0 ? QString() : rest.mid(at2 + 1);
    if (channelText.contains(u'.')) {
        CTLog::reportStatusLevel(QStringLiteral("Patch Command Error: Cannot directly patch subchannels."), StatusLevelNotice);
        refuse(QStringLiteral("Patch Command Error: Cannot directly patch subchannels."));
        return;
    }
    const auto channels = QZCommandParser::arrayElementsUsingAndOrThru(channelText, QZCommandParser::kMaxChannels);
    const auto addresses = QZCommandParser::arrayElementsUsingAndOrThru(addressText, QZCommandParser::kMaxAddress);
    for (const auto *list : {&channels, &addresses})
        if (!list->elements) {
            refuse(list->refusal);
            return;
        }
    // An element may carry a part after "p": "12p2" is channel 12, part "2". Without a "p" the
    // search gives -1, and left(-1) keeps the whole element, so "12" is channel 12 with an empty
    // part.
    auto channelOf = [](const QString &e) { return integerValue(e.left(e.indexOf(u'p'))); };
    auto partOf = [](const QString &e) { return e.contains(u'p') ? e.mid(e.indexOf(u'p') + 1) : QString(); };
    auto inRange = [](qint64 v, qint64 high) { return v >= 1 && v <= high; };
    const qint64 count = setup->numberOfChannels();
    // A 0 means "clear" only when it stands alone on its side. As one of several elements it is no
    // such request, and the range checks below refuse it.
    const bool clearing = addresses.elements->size() == 1 && addresses.elements->front() == QLatin1String("0");
    const bool unpatching = channels.elements->size() == 1 && channels.elements->front() == QLatin1String("0");
    // Every channel and address is checked before the patch changes.
    if (!unpatching)
        for (const QString &e : *channels.elements)
            if (!inRange(channelOf(e), count)) {
                refuse(QStringLiteral("Channel %1 is not in the patch (1-%2).").arg(e).arg(count));
                return;
            }
    if (!clearing)
        for (const QString &a : *addresses.elements)
            if (!inRange(dmxAddressFromString(a), QZCommandParser::kMaxAddress)) {
                refuse(QStringLiteral("%1 is not a DMX address (1-%2).").arg(a).arg(QZCommandParser::kMaxAddress));
                return;
            }
    // Several channels run on from one address, and several addresses make parts of one channel.
    // With several of both, neither reading fits.
    if (!clearing && !unpatching && channels.elements->size() > 1 && addresses.elements->size() > 1) {
        refuse(QStringLiteral("\"%1\" names several channels and several addresses. %2").arg(s, forms));
        return;
    }
    // A range of addresses onto one channel reads like channels 1 to 60 at
    // address 1; it makes a part at each address only when a part is typed.
    if (!clearing && !unpatching && channels.elements->size() == 1 && addressText.contains(u'>')
        && partOf(channels.elements->front()).isEmpty()) {
        refuse(QStringLiteral("\"%1\" would give channel %2 a part at each of %3 addresses. To patch channels one "
                              "after another from an address, type patch:%4@%2>...; to give the channel those parts, "
                              "type patch:%5@%2p1.")
                   .arg(s, channels.elements->front())
                   .arg(addresses.elements->size())
                   .arg(addresses.elements->front(), addressText));
        return;
    }
    // The patch is swapped whole for undo; the pass reads it under its lock.
    auto patch = setup->copy();
    patch->makeSubchannelRefs();
    if (clearing) {
        // For "patch:0@0" the channel check above was skipped, since the channel side is 0, so the
        // range is tested again here and the 0 passes over without effect.
        for (const QString &e : *channels.elements)
            if (inRange(channelOf(e), count))
                patch->clearAddressesForPart(channelOf(e), partOf(e));
    } else if (unpatching) {
        for (const QString &a : *addresses.elements)
            patch->unpatchAddress(dmxAddressFromString(a));
    } else if (channels.elements->size() > 1) {
        qint64 address = dmxAddressFromString(addresses.elements->front());
        for (const QString &e : *channels.elements) {
            // Only the copy has been changed so far, so running out of addresses halfway through
            // drops it and leaves the document's patch whole.
            if (!inRange(address, QZCommandParser::kMaxAddress)) {
                refuse(QStringLiteral("The channels from %1 on run past the last address (%2).")
                           .arg(e)
                           .arg(QZCommandParser::kMaxAddress));
                return;
            }
            const QString part = partOf(e).isEmpty() ? QStringLiteral("1") : partOf(e);
            // The next channel starts after the addresses this one took, so in "patch:10@1>3" a
            // channel that takes 2 addresses at 10 puts the next at 12. The minimum of 1 keeps the
            // address moving on when the call returns 0 or less.
            address += std::max<qint64>(1, patch->patchChannelPartToAddressLevel(channelOf(e), part, address, level));
        }
    } else {
        const qint64 channel = channelOf(channels.elements->front());
        const QString typedPart = partOf(channels.elements->front());
        // The typed part is where the count starts: "patch:5>7@12p1" puts parts 1, 2 and 3 of
        // channel 12 at addresses 5, 6 and 7, and with "p3" they would be 3, 4 and 5. An empty
        // part starts at 1.
        qint64 part = std::max<qint64>(1, integerValue(typedPart));
        for (const QString &a : *addresses.elements) {
            // One address with no part typed patches the channel's first
            // part, so "patch:5@5" typed again adds no part.
            const QString partText = addresses.elements->size() == 1
                                         ? (typedPart.isEmpty() ? QStringLiteral("1") : typedPart)
                                         : QString::number(part++);
            patch->patchChannelPartToAddressLevel(channel, partText, dmxAddressFromString(a), level);
        }
    }
    // The references are made once more after the edits, and before the document takes over the
    // copy.
    patch->makeSubchannelRefs();
    m_doc.setChannelsSetupWithUndo(patch);
    if (QZFadeBufferManager *manager = QZFadeBufferManager::sharedFadeBufferManager())
        manager->outputLoopNeedsUpdate();
    m_editor.sendToOutput();
    // A channel whose address the patched ones took is named, as the patch table does.
    QList<qint64> patched;
    if (!clearing && !unpatching)
        for (const QString &e : *channels.elements)
            patched.append(channelOf(e));
    // setup still points to the patch from before the swap, so old and new can be compared to find
    // the channels that lost an address. The patched channels are passed along; the list is empty
    // for the two unpatching forms.
    if (const QString lost = channelsThatLostAddressesText(*setup, *patch, patched); !lost.isEmpty())
        CTLog::reportStatusLevel(lost, StatusLevelError);
}

void QZCommandHandlers::handleFindCommand(const QString &s)
{
    // "find:" is 5 characters long. With more text it searches the patch table, and alone it lists
    // the unused addresses.
    if (s.size() > 5) {
        findInPatchTable(s.mid(5));
        return;
    }
    const QList<qint64> unused = m_doc.channelsSetup()->listOfUnusedAddresses();
    if (unused.isEmpty())
        return;
    // The first element is not an unused address but the upper limit of the search, so it goes
    // into the title and the loop below starts at 1. A list of 512, 7 and 9 has the title's limit
    // from 512 and the entries from 7 and 9.
    const QString title =
        QStringLiteral("Unused addresses up to %1:").arg(QZStringUtilities::encodeUniverseNotation(unused.front()));
    QStringList entries;
    for (qsizetype i = 1; i < unused.size(); ++i)
        entries.append(QZStringUtilities::encodeUniverseNotation(unused[i]));
    QString list = entries.join(QStringLiteral(", "));
    // A list holding only the limit has no entries, so the joined text is empty and this sentence
    // stands alone.
    if (unused.size() == 1)
        list += QStringLiteral("No unused addresses found.");
    // Up to 300 elements, which is the limit and 299 addresses, go into a dialog. Longer lists go
    // to the log, title first, and the user is alerted there.
    if (unused.size() < 301) {
        AlertPresenter::tell(title, list);
    } else {
        CTLog::reportStatusLevel(title, StatusLevelInformUserStatusOnlyError);
        CTLog::reportStatusLevel(list, StatusLevelProgressFailure);
        CTLog::alertUserIfNeeded();
    }
}

void QZCommandHandlers::findInPatchTable(QString text)
{
    // Quotes are removed only as a pair; the size test keeps a single quote from counting as both.
    // The later messages quote the text without them.
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        text = text.mid(1, text.size() - 2);
    if (!m_state.view())
        return;
    const auto setup = m_doc.channelsSetup();
    const qint64 selected = m_state.view()->patchTableSelectedRow();
    const auto nothingMatches = [&] {
        m_state.reportRefusedCommand(QStringLiteral("No row of the patch table matches \"%1\".").arg(text));
    };
    switch (m_state.view()->patchTableOrder()) {
    case QZCommandLineView::PatchTableOrder::ByChannel: {
        // The next match after the selected row, then from the top, so
        // repeating the command walks on through every match.
        qint64 row = setup->rowIndexForSearchStringStartIndex(text, selected < 0 ? 0 : selected + 1);
        // The second search from the top is needed only if the first began below a selected row.
        // With no selection it already began at 0, and a repeat would find nothing new.
        if (row == QZChannelsSetup::kNotFound && selected >= 0)
            row = setup->rowIndexForSearchStringStartIndex(text, 0);
        if (row == QZChannelsSetup::kNotFound)
            return nothingMatches();
        m_state.view()->selectPatchTableRow(row);
        break;
    }
    case QZCommandLineView::PatchTableOrder::ByAddress: {
        // In address order the rows are the addresses counted from 0, so address 5 is row 4. A
        // number outside the range falls through to the text search.
        if (const qint64 address = dmxAddressFromString(text); address >= 1 && address <= QZCommandParser::kMaxAddress) {
            m_state.view()->selectPatchTableRow(address - 1);
            break;
        }
        // A text: the next address (after the selected one, then from the
        // first) whose channel part matches it, as in channel order.
        QZAddressRowArray rows(QZCommandParser::kMaxAddress);
        setup->addToAddressRows(rows);
        const qint64 count = rows.capacity();
        const qint64 start = selected < 0 ? 0 : selected + 1;
        // The remainder wraps the index round, so each address is visited once. With row 9
        // selected the search starts at 10, runs to the end, goes on from 0 and comes to row 9
        // last, so a sole match is found again.
        for (qint64 i = 0; i < count; ++i) {
            const qint64 index = (start + i) % count;
            const qint64 row = rows.rowAtIndex(index);
            // A negative row means no channel part belongs to this address, so there is nothing to
            // compare.
            if (row < 0)
                continue;
            if (const auto part = setup->partForRow(row); part && part->matchesSearchString(text)) {
                // The table shows addresses, so the index of the address is selected and not the
                // channel row used to find the part.
                m_state.view()->selectPatchTableRow(index);
                return;
            }
        }
        return nothingMatches();
    }
    case QZCommandLineView::PatchTableOrder::None:
        m_state.reportRefusedCommand(
            QStringLiteral("\"find:%1\" looks in the patch table, which is not shown: show it and type the command again.")
                .arg(text));
        break;
    }
}

} // namespace tessaline
