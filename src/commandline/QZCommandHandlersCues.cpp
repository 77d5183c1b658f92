// The command handlers of records, channel copies, cue copies and moves,
// cue and time commands, and go-to-cue.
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
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "cues/QZCueNumberText.h"
#include "cues/QZSubList.h"
#include "cues/QZTrackedLevels.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexList.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace tessaline {

namespace {

constexpr int kOptionHilite = 16;
constexpr int kOptionOverwrite = 32;
constexpr int kOptionSkipSubs = 64;

// The cue numbered n, cue 0 included (the list's lookup skips numbers of 0
// and below).
std::shared_ptr<QZCue> cueNumbered(const QZCueList &list, float n)
{
    for (qint64 i = 0; i < list.count(); ++i)
        if (QZCue::cueMatchesNumber(*list.cueAtIndex(i), n))
            return list.cueAtIndex(i);
    return nullptr;
}

// Cue numbers a command may make: finite and not negative. Why not, else empty.
QString cueNumberRefusal(double number)
{
    if (std::isfinite(number) && number >= 0)
        return QString();
    return QStringLiteral("Cue number %1 refused.").arg(number);
}

// The most cues one record command makes.
constexpr qint64 kMaxRecordNames = 1000;

// The cue names a record command records into. A range names every whole
// number between its ends and every cue already there, so that new cues can
// be recorded over a range (the list's own range form names existing cues
// only); a range of more than kMaxRecordNames numbers is refused.
QStringList recordNamesWithString(const QZCueList &list, const QString &text, QString *refusal)
{
    const qsizetype thru = text.indexOf(u'>');
    if (thru < 0 || text.contains(u'&'))
        return list.arrayOfCueNamesWithString(text);
    const double a = doubleValue(QStringView(text).left(thru));
    const double b = doubleValue(QStringView(text).mid(thru + 1));
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    if (low < 0 || high - low > double(kMaxRecordNames)) {
        *refusal = QStringLiteral("Record range %1 is refused: one record makes at most %2 cues.")
                       .arg(text)
                       .arg(kMaxRecordNames);
        return {};
    }
    QList<float> numbers;
    for (double n = std::ceil(low); n <= high; n += 1)
        numbers.append(float(n));
    for (qint64 i = 0; i < list.count(); ++i) {
        const float n = list.cueAtIndex(i)->number();
        if (n >= low && n <= high
            && std::none_of(numbers.begin(), numbers.end(), [n](float m) { return std::fabs(m - n) < 0.001f; }))
            numbers.append(n);
    }
    std::sort(numbers.begin(), numbers.end());
    QStringList names;
    for (float n : numbers)
        names.append(QString::asprintf("%f", double(n)));
    return names;
}

// "Sub 1 exists. Replace?": the question names the entry and its list.
QString existingWarningString(const QString &kind, const QZCue &entry, bool merge)
{
    return QStringLiteral("%1 %2 exists. %3")
        .arg(kind, entry.numberString(), merge ? QStringLiteral("Merge into it?") : QStringLiteral("Replace?"));
}

} // namespace

// ---- channel records and copies ----

void QZCommandHandlers::handleRecordCommandCommandLine(const QString &s, const QString &cl)
{
    const auto command = QZCommandParser::cueCommand({QZCommandParser::kRecordChannels, s, cl});
    if (const QString why = cueNumbersProblem(command); !why.isEmpty()) {
        m_state.reportRefusedCommand(why);
        m_state.setNextCueCommandMode(false);
        return;
    }
    if (s.contains(u'@')) {
        const bool listed = channelArrayFromCommandString(cl).has_value();
        reportRefusedChannels();
        if (listed) {
            if (command.form == CueCommand::Form::Record)
                doRecord(command);
            else
                m_state.reportRefusedCommand(
                    QStringLiteral("\"%1\" is not a channel record (channels are recorded with @record:, "
                                   "@recordcue:, @recordgroup: or @recordsub:, which never record over a cue "
                                   "without asking).")
                        .arg(cl.left(200)));
        }
    } else if (command.form == CueCommand::Form::CopyChannelsTo) {
        doHighlightedChannelsCopyToCommand(command.names);
    } else {
        clearTheCommandLine();
    }
    m_state.setNextCueCommandMode(false);
}

void QZCommandHandlers::doHighlightedChannelsCopyToCommand(const QString &names)
{
    const auto &live = m_doc.liveCue();
    const auto reference = m_doc.liveMode() ? (m_state.nextCueCommandMode() ? live->nextCue() : live->currentCue())
                                            : m_doc.currentCueForMode(m_doc.displayMode());
    const auto list = m_doc.currentCueList();
    if (!list)
        return;
    const QStringList targets = list->arrayOfCueNamesWithStringAllowCurrent(names, reference.get());
    const std::shared_ptr<QZCue> source =
        m_doc.liveMode() && !m_state.nextCueCommandMode() ? std::static_pointer_cast<QZCue>(live) : reference;
    m_tracking.setHighlightedChannelsLevelsInCuesCurrentCue(targets, source);
}

// ---- record ----

void QZCommandHandlers::doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(const QString &text, int mode,
                                                                                   bool hilite, bool overwrite,
                                                                                   bool skipSubs)
{
    doRecord(QZCommandParser::recordCommand(text, mode, overwrite, skipSubs, hilite));
}

void QZCommandHandlers::doRecord(const CueCommand &command)
{
    const QString &names = command.names;
    const QString time = command.time ? QStringLiteral("time:") + *command.time : QString();
    const QString &smode = command.mode;
    const int mode = command.list;
    const bool hilite = command.highlightedOnly;
    const bool overwrite = command.overwrite;
    const bool skipSubs = command.skipSubs;
    const std::shared_ptr<QZCueList> list = mode == 0   ? m_doc.cues()
                                            : mode == 1 ? m_doc.groups()
                                            : mode == 2 ? m_doc.subs()
                                                        : m_doc.currentCueList();
    int options = (mode + 1) + (hilite ? kOptionHilite : 0) + (overwrite ? kOptionOverwrite : 0)
                  + (skipSubs ? kOptionSkipSubs : 0);
    QString refusal;
    const QStringList namesList =
        names.isEmpty() ? QStringList{QString()} : recordNamesWithString(*list, names, &refusal);
    if (!refusal.isEmpty()) {
        m_state.reportRefusedCommand(refusal);
        return;
    }
    std::shared_ptr<const QZCue> levelsAsked;
    if (!overwrite && namesList.size() >= 2 && list->atLeastOneCueExistsInNames(namesList)) {
        // Remote commands may change the stage while the question is open.
        if (const auto source = m_doc.currentCueForMode(m_doc.displayMode()))
            levelsAsked = recordSource(source);
        if (!askToReplace(QStringLiteral("%1s %2: one or more exist. %3")
                              .arg(entryKind(list), names,
                                   hilite ? QStringLiteral("Merge into them?") : QStringLiteral("Replace?")),
                          hilite))
            return;
        options |= kOptionOverwrite;
    }
    recordCuesToCueListTimeSmodeOptions(namesList, list, time, smode, options, levelsAsked);
}

std::optional<std::shared_ptr<QZSubindexList>> QZCommandHandlers::subindicesForRecordMode(const QString &mode) const
{
    if (mode.isEmpty())
        return chosenSubindicesOfHighlightedChannels();
    if (mode == QLatin1String("all"))
        return m_doc.channelsSetup()->subindexListForHighlightedChannels(true);
    auto list = QZSubindexList::subindexListForMode(mode);
    if (!list || list->count() == 0) {
        CTLog::reportStatusLevel(QStringLiteral("Record mode %1 is not known.").arg(mode), StatusLevelNotice);
        return std::nullopt;
    }
    return list;
}

std::optional<std::shared_ptr<QZSubindexList>> QZCommandHandlers::chosenSubindicesOfHighlightedChannels() const
{
    // Channels of one parameter record everything; with more the operator
    // chooses, once for the whole command, and a cancel records nothing.
    const auto inUse = m_doc.channelsSetup()->subindexListForHighlightedChannels(true);
    if (!inUse || inUse->count() < 2)
        return std::shared_ptr<QZSubindexList>();
    QList<qint64> offered;
    for (qint64 i = 0; i < inUse->count(); ++i)
        offered.append(inUse->subindexAtIndex(i));
    const auto chosen = chooseSubindices(offered);
    if (!chosen)
        return std::nullopt;
    auto list = QZSubindexList::emptySubindexList();
    for (qint64 subindex : *chosen)
        list->addSubindexRef(QZSubindexRef(subindex, 0));
    return list;
}

void QZCommandHandlers::copyHighlightedLevels(const QZCue &from, QZCue &to,
                                                    const std::shared_ptr<QZSubindexList> &subindices)
{
    const auto setup = m_doc.channelsSetup();
    if (subindices)
        to.copyLevelsFromCueIfHighlightedInSubindicesMark(from, *setup, *subindices, true);
    else
        to.copyLevelsFromCueIfHighlightedIn(from, *setup);
}

std::shared_ptr<const QZCue> QZCommandHandlers::recordSource(const std::shared_ptr<QZCue> &shown) const
{
    if (m_doc.cues()->indexOfCue(shown.get()) != QZCue::kNotFound)
        return m_doc.trackedLevels().playedCue(*shown);
    return shown->copy();
}

void QZCommandHandlers::markHighlightedChannels(QZCue &cue) const
{
    const auto setup = m_doc.channelsSetup();
    std::vector<std::pair<qint64, qint64>> named;
    const auto &channels = cue.channels();
    for (size_t i = 0; i < channels.size(); ++i)
        if (setup->highlightForChannelAtNumber(qint64(i) + 1))
            for (const QZQLevel &level : channels[i].levels())
                named.emplace_back(qint64(i) + 1, level.subindex());
    for (const auto &[channel, subindex] : named)
        cue.setChannelSubindexMark(channel, subindex, true);
}

void QZCommandHandlers::recordCuesToCueListTimeSmodeOptions(const QStringList &names,
                                                                  const std::shared_ptr<QZCueList> &inList,
                                                                  QString time, const QString &smode, int options,
                                                                  std::shared_ptr<const QZCue> levelsAsked)
{
    const int m = options & 15;
    const bool sameMode = m == 0 || m - 1 == m_doc.displayMode();
    const bool hilite = options & kOptionHilite;
    const bool overwrite = options & kOptionOverwrite;
    const bool live = m_doc.liveMode();
    const auto source = m_doc.currentCueForMode(m_doc.displayMode());
    // The subindices of a channel record; an unknown mode or a cancelled
    // choice records nothing.
    const auto recordMode = hilite ? subindicesForRecordMode(smode) : std::shared_ptr<QZSubindexList>();
    if (!recordMode)
        return;
    const std::shared_ptr<QZSubindexList> subindices = *recordMode;
    const bool skipSubs = options & kOptionSkipSubs;
    QZSubList *subs = m_playback ? m_playback->subList() : nullptr;
    // In live mode a whole-cue record takes the running sub levels too.
    auto recordSubs = [&](QZCue &cue) {
        if (live && !hilite && !skipSubs && subs)
            subs->recordToSubBufferCue(cue);
    };
    std::shared_ptr<QZCueList> list = inList;
    const QString kind = entryKind(inList);
    // The list is copied for undo once per command, however many cues it makes.
    bool listCopied = false;
    auto editableList = [&] {
        if (!listCopied) {
            list = m_editor.listWithUndo(list);
            listCopied = true;
        }
        return list;
    };
    auto &defaults = CTUserDefaults::standardUserDefaults();
    const bool blindAfterRecord = defaults.boolForKey(QStringLiteral("blind_after_record"));
    const bool sameModeSwitch = defaults.boolForKey(QStringLiteral("same_mode_switch_after_record"));
    for (QString name : names) {
        std::shared_ptr<QZCue> target;
        bool liveRecord = false;
        if (!name.isEmpty()) {
            if (name == QLatin1String("0"))
                name = QString::asprintf("%f", double(list->numberForNextCueAfter(
                                                   live ? m_doc.liveCue()->currentCue().get() : source.get())));
            target = list->existingCueForNumberString(name);
        } else if (live) {
            target = m_doc.liveCue()->currentCue();
        } else if (!hilite) {
            return;
        } else {
            target = m_doc.liveCue();
            liveRecord = true;
        }
        if (!source)
            return;
        const auto shown = levelsAsked ? levelsAsked : recordSource(source);
        const QZCue &from = *shown;
        const auto record = [&](QZCue &cue) {
            auto *group = dynamic_cast<QZGroup *>(&cue);
            if (hilite) {
                copyHighlightedLevels(from, cue, subindices);
                // A group holds the channels it was recorded with (the
                // chosen parameters are marked as they are copied).
                if (group && !subindices)
                    group->markChannelsHighlightedIn(*m_doc.channelsSetup());
            } else {
                cue.copyLevelsFromCue(from);
                // What the operator holds in Live stays a state of Live: a
                // cue of the list marks what differs from the cue before it
                // (below), never the live cue's marks.
                if (live && list != m_doc.cues())
                    cue.copyMarksFromCue(from);
                // A group holds the selected channels; with none selected,
                // what the operator set on stage when anything is marked
                // there, else what the cue it copies lights.
                if (group) {
                    const auto setup = m_doc.channelsSetup();
                    if (setup->numberOfFirstHighlightedChannel() != QZChannelsSetup::kNotFound) {
                        group->markAll(false);
                        group->markChannelsHighlightedIn(*setup);
                    } else if (!live || group->marksNothing()) {
                        group->markLevelsAboveZero();
                    }
                }
            }
            recordSubs(cue);
        };
        // Whether the display stays on its list after the record, or shows
        // the recorded entry.
        const bool stay = !(sameModeSwitch && sameMode) || live || liveRecord;
        const bool existed = target != nullptr;
        if (target && !overwrite && !liveRecord) {
            // The record is made as the question is asked, on a copy: remote
            // commands run while it is open, and what OK confirms is the stage
            // as it was when asked.
            const auto recorded = target->copy();
            record(*recorded);
            if (!askToReplace(existingWarningString(kind, *target, hilite), hilite)) {
                time.clear();
                continue;
            }
            m_editor.editingCue([&] {
                m_editor.editCueChannelsUndoably(target, [&](QZCue &cue) {
                    cue.copyLevelsFromCue(*recorded);
                    cue.copyMarksFromCue(*recorded);
                    m_doc.trackedLevels().markDifferencesWithPreviousForCue(cue);
                });
                return target;
            });
        } else if (target) {
            m_editor.editingCue([&] {
                m_editor.editCueChannelsUndoably(target, [&](QZCue &cue) {
                    record(cue);
                    if (!liveRecord)
                        m_doc.trackedLevels().markDifferencesWithPreviousForCue(cue);
                });
                return target;
            });
        } else {
            const float number = floatValue(name);
            if (const QString why = cueNumberRefusal(number); !why.isEmpty()) {
                m_state.reportRefusedCommand(why);
                return;
            }
            if (sameMode && !live && source->number() == 0 && list->indexOfCue(source.get()) != QZCue::kNotFound) {
                // A new show's only cue 0 takes the number instead.
                editableList();
                if (auto renumbered = cueNumbered(*list, 0)) {
                    renumbered->setNumber(number);
                    list->sortCues();
                }
                continue;
            }
            editableList();
            target = list->cueForNumberStringCreateChannelsSetup(name, true, m_doc.channelsSetup().get());
            if (!target)
                return;
            {
                std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
                list->sortCues();
                // A new cue starts holding what the cue before it plays; the
                // record writes what it names into it, marked. Every other
                // cue, the one after it too, plays what it played.
                const bool cueList = list == m_doc.cues();
                if (cueList)
                    m_doc.startNewCueFromCueBefore(*target);
                record(*target);
                if (hilite && !subindices)
                    markHighlightedChannels(*target);
                if (cueList)
                    m_doc.trackedLevels().markUnmarkedChangesOfCuesAndNext({target});
            }
        }
        // Blind after record: the display goes to the list recorded into.
        const bool switched = blindAfterRecord && !sameMode;
        if (switched) {
            m_doc.setModeToLive(false);
            m_doc.setDisplayMode(m - 1);
            m_state.setNextCueCommandMode(false);
            m_doc.updateDisplay();
        }
        if (live && m < 2 && !liveRecord) {
            // The recorded cue is the one on stage now: GO runs the cue after
            // it (or, with "record_sets_go", the recorded cue itself).
            if (m_playback) {
                m_playback->setLiveCueCurrentCue(target);
            } else {
                std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
                m_doc.liveCue()->setCurrentQZCue(target);
            }
            if (defaults.boolForKey(QStringLiteral("record_sets_go")) && m_playback)
                m_playback->setLiveCueNextCue(target);
            if (defaults.boolForKey(QStringLiteral("record_updates_live"))) {
                std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
                m_doc.liveCue()->copyLevelsFromCue(*target);
            }
        } else if ((existed ? switched && !liveRecord : blindAfterRecord) || !stay) {
            // The recorded entry becomes the current one of the list shown.
            m_doc.setCurrentCueAndUpdate(target);
            m_doc.updateDisplay();
        }
        m_editor.cueWasRecorded();
        if (!time.isEmpty())
            doTimeCommandStringForCue(time, target);
    }
    m_editor.sendToOutput();
}

// ---- cue commands ----

QString QZCommandHandlers::cueNumbersProblem(const CueCommand &command) const
{
    using Form = CueCommand::Form;
    using Naming = QZCueNumberText::Naming;
    // Every number names a cue of the show exactly (a file's 5.002 beside 5
    // is its own cue) or, where the command makes cues, a new number in
    // tenths; a cue may also be named by its "what" text where a name is
    // looked up as such.
    const auto names = [this](const std::shared_ptr<QZCueList> &list, const QString &text, Naming naming) {
        return QZCueNumberText::namesProblem(list.get(), text, naming, entryKind(list));
    };
    const auto cueName = [this](const std::shared_ptr<QZCueList> &list, const QString &name) {
        if (list)
            for (const auto &cue : list->cues())
                if (const auto what = cue->what(); what && what->string().compare(name, Qt::CaseInsensitive) == 0)
                    return QString();
        return QZCueNumberText::cueNamed(list.get(), name, Naming::Existing, entryKind(list)).refusal;
    };
    const QString &text = command.names;
    const auto current = m_doc.currentCueList();
    switch (command.form) {
    case Form::Record: {
        // A record names nothing (the current cue), "0" (the next free
        // number) or cue numbers. A mode is a word; "-" and a number is a
        // negative cue number.
        const QString &mode = command.mode;
        if (text.isEmpty() && !mode.isEmpty() && (mode[0].isDigit() || mode[0] == u'.'))
            return QZCueNumberText::problem(u'-' + mode);
        if (text.isEmpty() || text == QLatin1String("0"))
            return QString();
        const auto list = command.list == 0   ? m_doc.cues()
                          : command.list == 1 ? m_doc.groups()
                          : command.list == 2 ? m_doc.subs()
                                              : current;
        return names(list, text, Naming::ExistingOrNew);
    }
    case Form::CopyTo:
    case Form::MoveTo:
        if (command.source)
            if (const QString why = names(current, *command.source, Naming::Existing); !why.isEmpty())
                return why;
        if (command.form == Form::MoveTo && (text.contains(u'&') || text.contains(u'>')))
            return QZCueNumberText::problem(text);
        return names(current, text, Naming::ExistingOrNew);
    case Form::GoToCue: return cueName(m_doc.cues(), text);
    case Form::SetTimes: return names(current, text, Naming::Existing);
    case Form::Choose: return cueName(current, text);
    case Form::CopyChannelsTo:
    case Form::None: break;
    }
    return {};
}

QString QZCommandHandlers::notACueCommand(const QString &text)
{
    return QStringLiteral("\"%1\" is not a command (cue commands: record:, record!:, recordcue:, recordcue!:, "
                          "recordgroup:, recordsub:, Record:, cue:, copyTo:, moveTo:, GoToCue:).")
        .arg(text);
}

void QZCommandHandlers::handleCueNumberCommand(const QString &s)
{
    using Form = CueCommand::Form;
    const auto command = QZCommandParser::cueCommand({QZCommandParser::kCue, s, s});
    if (command.form == Form::None) {
        m_state.reportRefusedCommand(notACueCommand(s));
        return;
    }
    if (const QString why = cueNumbersProblem(command); !why.isEmpty()) {
        m_state.reportRefusedCommand(why);
        return;
    }
    const QString &names = command.names;
    switch (command.form) {
    case Form::Record: doRecord(command); return;
    case Form::CopyTo:
    case Form::MoveTo: {
        // Copy and move act on the current cue, or on the cues named after "cue:".
        const auto transfer = command.form == Form::CopyTo ? &QZCommandHandlers::doCopyCueTo
                                                           : &QZCommandHandlers::doMoveCueTo;
        if (command.source) {
            (this->*transfer)(*command.source, names);
        } else if (const auto current = m_doc.liveMode() ? m_doc.liveCue()->currentCue()
                                                         : m_doc.currentCueForMode(m_doc.displayMode())) {
            (this->*transfer)(QZCueNumberText::exactText(current->number()), names);
        }
        return;
    }
    case Form::GoToCue: doGoToCue(command); return;
    case Form::SetTimes: {
        if (const QString why = QZCommandParser::timesProblem(QZCommandParser::parseTimeString(*command.time));
            !why.isEmpty()) {
            m_state.reportRefusedCommand(why);
            return;
        }
        const QStringList times = QZCommandParser::parseTimeString(QStringLiteral("time:") + *command.time);
        for (const auto &cue : m_doc.currentCueList()->arrayOfCuesWithString(names))
            doSetTimesForCue(times, cue);
        return;
    }
    case Form::Choose: break;
    case Form::CopyChannelsTo:
    case Form::None: return;
    }
    if (!m_playback)
        return;
    const auto cues = m_doc.liveMode() ? m_doc.currentCueList() : m_doc.cues();
    if (!names.isEmpty() && cues && !cues->existingCueForNumberString(names)) {
        m_state.reportRefusedCommand(QStringLiteral("%1 %2 does not exist.").arg(entryKind(cues), names));
        return;
    }
    if (!m_doc.liveMode()) {
        m_doc.setDisplayMode(0);
        m_playback->goToCue(names);
    } else if (const auto cue = m_doc.currentCueList()->existingCueForNumberString(names)) {
        m_playback->setLiveCueCurrentAndNextCue(cue);
        if (m_playback->liveController().quickmode())
            m_playback->liveController().go(QZLiveController::Source::CommandLine);
    }
}

void QZCommandHandlers::doCopyCueTo(const QString &source, const QString &destination)
{
    const auto list = m_doc.currentCueList();
    const auto cues = list->arrayOfCuesWithString(source);
    if (cues.isEmpty()) {
        CTLog::alertUserToStatusLevel(QStringLiteral("Copy did not complete"), StatusLevelError);
        return;
    }
    if (cues.size() == 1 && (destination.contains(u'&') || destination.contains(u'>'))) {
        m_doc.setCopyOfCurrentCueListForUndo();
        const float from = cues.front()->number();
        const QStringList targets = destination.contains(u'&') ? destination.split(u'&')
                                                               : list->arrayOfCueNamesWithString(destination);
        for (const QString &target : targets)
            doCopyCueNumberTo(from, floatValue(target));
        return;
    }
    const float offset = floatValue(destination) - std::min(cues.front()->number(), cues.back()->number());
    QList<float> numbers;
    for (const auto &cue : cues)
        numbers.append(cue->number());
    m_doc.setCopyOfCurrentCueListForUndo();
    for (float n : numbers)
        if (!doCopyCueNumberTo(n, n + offset)) {
            CTLog::reportStatusLevel(QStringLiteral("Copy cancelled"), StatusLevelNotice);
            return;
        }
}

bool QZCommandHandlers::doCopyCueNumberTo(float src, float dst)
{
    const auto list = m_doc.currentCueList();
    const auto source = cueNumbered(*list, src);
    if (!source)
        return false;
    if (const QString why = cueNumberRefusal(dst); !why.isEmpty()) {
        m_state.reportRefusedCommand(why);
        return false;
    }
    std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
    const auto existing = list->existingCueForCueNumber(dst);
    if (existing && !askToReplace(existingWarningString(entryKind(list), *existing, false))) {
        CTLog::reportStatusLevel(QStringLiteral("Copy cancelled"), StatusLevelNotice);
        return true;
    }
    // The copy plays what its source plays; every other cue, the one after
    // the copy too, plays what it played.
    bool made = true;
    [&] {
        const auto played = m_doc.trackedLevels().playedCue(*source);
        if (existing) {
            existing->setWithCue(*played);
            existing->setNumber(dst);
        } else if (source->number() != 0) {
            const auto target = list->cueForCueNumberCreateChannelsSetup(dst, true, m_doc.channelsSetup().get());
            if (!target) {
                made = false;
                return;
            }
            target->setWithCue(*played);
            target->setNumber(dst);
        } else {
            source->setNumber(dst);
        }
        list->sortCues();
        if (m_doc.displayMode() == 0)
            if (const auto target = list->existingCueForCueNumber(dst)) {
                m_doc.trackedLevels().markDifferencesWithPreviousForCue(*target);
                // The cue after the copy plays what it played: it marks
                // where that differs from the copy.
                m_doc.trackedLevels().markUnmarkedChangesOfCuesAndNext({target});
            }
    }();
    return made;
}

void QZCommandHandlers::doMoveCueTo(const QString &source, const QString &destination)
{
    auto cues = m_doc.currentCueList()->arrayOfCuesWithString(source);
    if (cues.isEmpty()) {
        CTLog::alertUserToStatusLevel(QStringLiteral("Move did not complete"), StatusLevelError);
        return;
    }
    const float offset = floatValue(destination) - std::min(cues.front()->number(), cues.back()->number());
    QList<float> numbers;
    for (const auto &cue : cues)
        numbers.append(cue->number());
    // The cue after each moved cue, which now follows another cue.
    QList<float> followers;
    for (const auto &cue : cues)
        if (const qint64 at = m_doc.currentCueList()->indexOfCue(cue.get());
            at != QZCue::kNotFound && at + 1 < m_doc.currentCueList()->count())
            followers.append(m_doc.currentCueList()->cueAtIndex(at + 1)->number());
    // Upward moves go highest first, so no cue lands on one still to move.
    if (offset > 0)
        std::reverse(numbers.begin(), numbers.end());
    m_doc.setCopyOfCurrentCueListForUndo();
    int result = 1;
    // The moved cues, and every other cue, play what they played.
    for (float n : numbers) {
        result = doMoveCueNumberTo(n, n + offset);
        if (result < 0)
            break;
    }
    const auto list = m_doc.currentCueList();
    list->sortCues();
    // Each moved cue, the cue after it and the cue that followed it where it
    // was mark where they now differ from the cue before them.
    std::vector<std::shared_ptr<QZCue>> touched;
    for (float n : numbers)
        touched.push_back(list->existingCueForCueNumber(n + offset));
    for (float n : followers)
        touched.push_back(list->existingCueForCueNumber(n));
    if (list == m_doc.cues())
        m_doc.trackedLevels().markUnmarkedChangesOfCuesAndNext(touched);
    if (result == -1)
        CTLog::alertUserToStatusLevel(QStringLiteral("Move did not complete"), StatusLevelError);
}

int QZCommandHandlers::doMoveCueNumberTo(float src, float dst)
{
    const auto list = m_doc.currentCueList();
    const auto source = cueNumbered(*list, src);
    if (!source)
        return -1;
    if (const QString why = cueNumberRefusal(dst); !why.isEmpty()) {
        m_state.reportRefusedCommand(why);
        return -1;
    }
    std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
    if (const auto existing = list->existingCueForCueNumber(dst); existing && existing != source) {
        if (!askToReplace(existingWarningString(entryKind(list), *existing, false))) {
            CTLog::reportStatusLevel(QStringLiteral("Move cancelled"), StatusLevelNotice);
            return -2;
        }
        list->replaceCueWithCue(existing, source);
        source->setNumber(dst);
        return 2;
    }
    source->setNumber(dst);
    return 1;
}

void QZCommandHandlers::handleGoToCueCommand(const QString &text)
{
    // Typed with the go-to key, this comes here without the cue state.
    const QString s = QStringLiteral("GoToCue:") + text;
    const auto command = QZCommandParser::cueCommand({QZCommandParser::kCue, s, s});
    if (const QString why = cueNumbersProblem(command); !why.isEmpty()) {
        m_state.reportRefusedCommand(why);
        return;
    }
    doGoToCue(command);
}

void QZCommandHandlers::doGoToCue(const CueCommand &command)
{
    if (!m_playback)
        return;
    const QString &name = command.names;
    if (command.time) {
        m_playback->liveController().setLiveCueTime(QZCueTime::cueTimeWithString(*command.time));
        m_playback->liveController().setLiveCueTimeIsQuick(false);
    }
    if (const auto cue = m_doc.cues()->cueForDescriptionString(name)) {
        const auto nextBefore = m_doc.liveCue()->nextCue();
        m_playback->goToCue(name);
        // The GO runs the cue named, in every display mode: it is staged
        // as the next cue first (going to it stages it only in live mode).
        m_playback->setCueForFade(cue);
        QZLiveController &controller = m_playback->liveController();
        controller.go(QZLiveController::Source::CommandLine);
        // A refused GO (right after another, or before the output is on)
        // ran nothing: the cue GO runs next is the one it was, and the
        // command is refused with the GO's reason, as a door's GO is.
        if (const QString why = controller.lastGoRefusal(); !why.isEmpty()) {
            m_playback->putBackLiveCueNextCue(nextBefore);
            if (command.time)
                controller.setLiveCueTime(std::nullopt);
            m_state.reportRefusedCommand(why);
        }
    } else {
        if (command.time)
            m_playback->liveController().setLiveCueTime(std::nullopt);
        if (!name.isEmpty())
            m_state.reportRefusedCommand(QStringLiteral("Cue %1 does not exist.").arg(name));
    }
}

} // namespace tessaline
