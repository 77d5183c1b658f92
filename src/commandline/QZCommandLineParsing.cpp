// Execution, dispatch, channel lists, level and time commands, and the
// command strings that arrive from outside the keyboard.
#include "commandline/QZCommandLineController.h"
#include "commandline/QZColorEditor.h"

#include "commandline/QZCommandLineFeedback.h"
#include "commandline/QZCommandLineView.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "platform/CTNumberText.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"
#include "platform/CTColor.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"

#include <QRegularExpression>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace tessaline {

namespace {

constexpr char kRepeatLevelKey[] = "enable_repeat_level";

bool repeatLevel()
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(kRepeatLevelKey));
}

// Opens one undo group for the lifetime of the object.
class UndoGroup
{
public:
    explicit UndoGroup(CTUndoManager &undo) : m_undo(undo) { m_undo.beginUndoGrouping(); }
    ~UndoGroup() { m_undo.endUndoGrouping(); }
    UndoGroup(const UndoGroup &) = delete;
    UndoGroup &operator=(const UndoGroup &) = delete;

private:
    CTUndoManager &m_undo;
};

} // namespace

// ---- execution ----

void QZCommandLineController::commandFieldChanged()
{
    if (m_text.isEmpty())
        return;
    const QString text = m_text;
    echo(text);
    {
        GatedCommand gate(*this);
        UndoGroup group(m_doc.undoManager());
        // Undo and Redo name the command as it was typed.
        m_doc.undoManager().setActionName(text);
        parseCommandLine(text);
    }
    setCommandFieldString(QString());
    echo(std::nullopt);
    m_commandState = kEmpty;
}

void QZCommandLineController::parseCommandLine(const QString &cl)
{
    const QString s = removeBlanksOutsideDelimiters(cl, '\'');
    const QString repeated = s + QString::asprintf("%f", double(m_last_level));
    if (m_commandState == kLevel)
        handleLevelCommandCommandLine(s, cl);
    if (m_commandState == kRecordChannels)
        handleRecordCommandCommandLine(s, cl);
    if (m_commandState == kCue)
        handleCueNumberCommand(s);
    if (m_commandState == kGroupSub) {
        if (cl.endsWith(u'@') && repeatLevel())
            handleGroupSubCommandCommandLine(repeated, repeated);
        else
            handleGroupSubCommandCommandLine(s, cl);
    }
    switch (m_commandState) {
    case kOtherCommand: handleCommandCollectCommand(s); break;
    case kDimmerCheck: handleDimmerCheckCommand(s); break;
    case kPatch: handlePatchCommand(s); break;
    case kFind: handleFindCommand(s); break;
    case kChannels:
        if (cl.endsWith(u'@') && repeatLevel())
            handleLevelCommandCommandLine(repeated, cl);
        break;
    default: break;
    }
}

// ---- channel lists ----

void QZCommandLineController::parseCommandForChannels(const QString &text)
{
    const auto setup = m_doc.channelsSetup();
    if (!setup)
        return;
    if (m_commandState != kGroupSub) {
        setup->unhilightAllChannelTemplates();
        if (const auto refs = channelArrayFromCommandString(text))
            for (const ChannelRef &ref : *refs)
                if (ref.channel >= 1 && ref.channel <= setup->numberOfChannels())
                    setup->setHighlightForChannelAtNumber(true, ref.channel);
    } else {
        setHilitesForGroupSubCommandStringHiliteSub(text, false);
    }
    channelsChanged();
}

QZCommandParser::ChannelListContext QZCommandLineController::channelListContext() const
{
    return {m_doc.numberOfChannels(), m_doc.currentSubindex(),
            [this](const QString &name) { return m_doc.subindexForSubindexString(name); }};
}

std::optional<QZCommandLineController::ChannelRefs>
QZCommandLineController::channelArrayFromCommandString(const QString &text)
{
    if (m_commandState != kChannels && m_commandState != kLevel && m_commandState != kRecordChannels)
        return std::nullopt;
    const QString t = QZCommandParser::channelListText(text, m_commandState);
    setLastCommand(t);
    auto list = QZCommandParser::channelList(t, channelListContext());
    m_refusedChannels = list.refusal;
    return std::move(list.refs);
}

void QZCommandLineController::reportRefusedChannels()
{
    if (m_refusedChannels.isEmpty())
        return;
    // A range cut at the patch's end still ran: the note tells the operator,
    // but a door does not answer it as a refusal.
    if (!m_refusedChannels.endsWith(QLatin1String(QZCommandParser::kLeftOut)))
        m_lastRefusal = m_refusedChannels;
    CTLog::log(m_refusedChannels);
    if (m_view)
        m_view->commandRefused(m_refusedChannels);
    m_refusedChannels.clear();
}

std::optional<QStringList> QZCommandLineController::arrayElementsUsingAndOrThru(const QString &text, qint64 limit)
{
    auto elements = QZCommandParser::arrayElementsUsingAndOrThru(text, limit);
    if (!elements.refusal.isEmpty())
        CTLog::reportStatusLevel(elements.refusal, StatusLevelNotice);
    return std::move(elements.elements);
}

void QZCommandLineController::setHilitesForGroupSubCommandStringHiliteSub(const QString &text, bool hiliteSub)
{
    const QString t = removeTabsAndSpaces(text.contains(u'@') ? text.left(text.indexOf(u'@')) : text);
    std::shared_ptr<QZCueList> list;
    QString name;
    bool sub = false;
    if ((t.startsWith(QLatin1String("group:")) || t.startsWith(QLatin1String("Group:"))) && t.size() >= 7) {
        list = m_doc.groups();
        name = t.mid(6);
    } else if (hiliteSub && t.startsWith(QLatin1String("sub:")) && t.size() >= 5) {
        list = m_doc.subs();
        name = t.mid(4);
        sub = true;
    }
    if (!list)
        return;
    const auto entry = list->cueForDescriptionString(name);
    const auto cue = m_doc.currentCueForMode(m_doc.displayMode());
    const auto setup = m_doc.channelsSetup();
    if (!entry || !cue || !setup)
        return;
    setup->unhilightAllChannelTemplates();
    cue->setHighlightsForCueSubindexHtp(*entry, 0, sub);
}

// ---- level commands ----

void QZCommandLineController::handleLevelCommandCommandLine(const QString &s, const QString &cl)
{
    const auto command = QZCommandParser::levelCommand(s, cl);
    const auto refs = channelArrayFromCommandString(cl);
    reportRefusedChannels();
    if (command && refs) {
        using Form = QZCommandParser::LevelCommand::Form;
        switch (command->form) {
        case Form::Home: doHomeCommandString(*refs); break;
        case Form::Frame: doFrameCommandString(command->argument); break;
        case Form::Color: doColorCommandString(command->argument); break;
        case Form::Park: doParkCommandForChannelsLevelString(*refs, command->argument); break;
        case Form::DefinedValue: doDefinedValueCommandString(command->argument); break;
        case Form::Level: doAtCommandStringLevel(*refs, command->argument); break;
        }
    }
    setNextCueCommandMode(false);
}

void QZCommandLineController::doAtCommandStringLevel(const ChannelRefs &refs, const QString &level)
{
    if (level == QLatin1String("select")) {
        setClickClearsCommand(true);
        return;
    }
    const auto cue = currentCueForCommand();
    const auto setup = m_doc.channelsSetup();
    m_editor.updateDisplayForUndo();
    // A parameter the channel does not have takes the level in the cue, but
    // nothing outputs it: the operator is told.
    std::vector<ChannelRef> without;
    for (const ChannelRef &ref : refs) {
        m_editor.setCueChannelSubindexLevelString(cue, ref.channel, ref.subindex, level);
        m_editor.setCueChannelSubindexMark(cue, ref.channel, ref.subindex, true);
        if (setup && !setup->subchannelForNumberSubindex(ref.channel, ref.subindex))
            without.push_back(ref);
    }
    setClickClearsCommand(true);
    m_editor.updateDisplayNowForRedo();
    noteLevelsOutsideCurrentPart(cue, refs);
    if (without.size() == 1)
        reportRefusedCommand(QStringLiteral("Channel %1 has no parameter %2.")
                                 .arg(without.front().channel)
                                 .arg(without.front().subindex));
    else if (!without.empty())
        reportRefusedCommand(QStringLiteral("%1 channels (from %2) have no parameter %3.")
                                 .arg(without.size())
                                 .arg(without.front().channel)
                                 .arg(without.front().subindex));
}

void QZCommandLineController::noteLevelsOutsideCurrentPart(const std::shared_ptr<QZCue> &cue, const ChannelRefs &refs) const
{
    // A level keeps the part its channel belongs to, whichever part is
    // current: the operator is told where it went and how to move it.
    if (!cue || cue->numberOfParts() == 0 || !m_view)
        return;
    const qint64 current = cue->currentPartIndex();
    std::vector<ChannelRef> elsewhere;
    for (const ChannelRef &ref : refs)
        if (cue->partForChannelSubindex(ref.channel, ref.subindex) != current)
            elsewhere.push_back(ref);
    if (elsewhere.empty())
        return;
    const ChannelRef &first = elsewhere.front();
    const QString note =
        elsewhere.size() == 1
            ? QStringLiteral("Channel %1 is in part %2, so its level went there; Edit \u203a Add Highlighted to Part "
                             "moves it to part %3.")
                  .arg(first.channel)
                  .arg(cue->partForChannelSubindex(first.channel, first.subindex) + 1)
                  .arg(current + 1)
            : QStringLiteral("%1 channels (from %2) are in another part, so their levels went there; Edit \u203a Add "
                             "Highlighted to Part moves them to part %3.")
                  .arg(elsewhere.size())
                  .arg(first.channel)
                  .arg(current + 1);
    CTLog::log(note);
    m_view->commandRefused(note);
}

void QZCommandLineController::doHomeCommandString(const ChannelRefs &refs)
{
    const auto cue = currentCueForCommand();
    const auto setup = m_doc.channelsSetup();
    m_editor.updateDisplayForUndo();
    for (const ChannelRef &ref : refs) {
        m_editor.setCueChannelSubindexLevelString(cue, ref.channel, ref.subindex,
                                                  setup->homeStringForChannelNumberSubindex(ref.channel, ref.subindex));
        m_editor.setCueChannelSubindexMark(cue, ref.channel, ref.subindex, true);
    }
    setClickClearsCommand(true);
    m_editor.updateDisplayNowForRedo();
}

void QZCommandLineController::doFrameCommandString(const QString &frame)
{
    constexpr qint64 kFrameSubindex = 1;
    const auto cue = currentCueForCommand();
    const auto setup = m_doc.channelsSetup();
    if (!cue || !setup)
        return;
    const qint64 index = intValue(frame) - 1;
    m_editor.updateDisplayForUndo();
    for (qint64 ch = 1; ch <= setup->numberOfChannels(); ++ch) {
        if (!setup->highlightForChannelAtNumber(ch))
            continue;
        const auto sc = setup->subchannelForNumberSubindex(ch, kFrameSubindex);
        if (!sc)
            continue;
        m_editor.setCueChannelSubindexLevelString(
            cue, ch, kFrameSubindex, QString::asprintf("%f", double(sc->levelForDefinedValueAtIndex(index))));
        m_editor.setCueChannelSubindexMark(cue, ch, kFrameSubindex, true);
    }
    setClickClearsCommand(true);
    m_editor.updateDisplayNowForRedo();
}

void QZCommandLineController::doColorCommandString(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return;
    // Hue goes round the circle; a saturation outside 0-100 would give
    // colour components outside 0-1.
    const double hue = doubleValue(parts[0]) / 100;
    const double saturation = std::clamp(doubleValue(parts[1]) / 100, 0.0, 1.0);
    if (!std::isfinite(hue))
        return;
    QZColorEditor(m_editor).setHighlightedChannelsColorUpdate(
        CTColor::colorWithHueSaturationBrightness(hue, saturation, 1, 1, CTColor::Space::DeviceRGB), true);
}

void QZCommandLineController::doParkCommandForChannelsLevelString(const ChannelRefs &refs, const QString &p)
{
    constexpr double kParkOff = -1;
    constexpr double kParkAtLive = -2;
    const double value = p.isEmpty() ? kParkOff
                         : (p == QLatin1String(".") || p == QLatin1String("-In-Place")) ? kParkAtLive
                                                                                         : doubleValue(p);
    const auto setup = m_doc.channelsSetup();
    if (!setup)
        return;
    m_editor.updateDisplayForUndo();
    // Park values are read by the output pass under the patch's lock.
    auto setPark = [this, setup](const std::shared_ptr<QZSubchannel> &sc, double park) {
        m_doc.undoManager().registerUndoWithTarget(this, [sc, old = sc->park(), setup] {
            std::lock_guard<QZChannelsSetup> guard(*setup);
            sc->setPark(old);
        });
        std::lock_guard<QZChannelsSetup> guard(*setup);
        sc->setPark(park);
    };
    auto parkChannel = [&](qint64 ch, qint64 subindex) {
        for (const auto &sc : setup->allSubchannelsForNumberSubindex(ch, subindex))
            setPark(sc, value == kParkAtLive ? m_doc.liveCue()->levelForChannelSubindex(ch, subindex) : value);
    };
    const auto inUse = setup->subindexListForHighlightedChannels(true);
    if (value < 0 && inUse && inUse->count() >= 2) {
        QList<qint64> offered;
        for (qint64 i = 0; i < inUse->count(); ++i)
            offered.append(inUse->subindexAtIndex(i));
        const auto chosen = chooseSubindices(offered);
        if (chosen)
            for (const ChannelRef &ref : refs)
                for (qint64 subindex : *chosen)
                    parkChannel(ref.channel, subindex);
    } else {
        for (const ChannelRef &ref : refs)
            parkChannel(ref.channel, ref.subindex);
    }
    setClickClearsCommand(true);
    m_editor.updateDisplayNowForRedo();
}

void QZCommandLineController::doDefinedValueCommandString(const QString &text)
{
    if (text.size() < 3)
        return;
    const qsizetype open = text.indexOf(u'\'');
    const qsizetype close = text.lastIndexOf(u'\'');
    if (open < 0 || close <= open)
        return;
    m_editor.setDefinedValueOfHighlightedChannels(text.mid(open + 1, close - open - 1));
}

// ---- times ----

std::shared_ptr<QZCue> QZCommandLineController::cueForTime() const
{
    if (!m_doc.liveMode())
        return m_doc.currentCueForMode(m_doc.displayMode());
    const auto &live = m_doc.liveCue();
    return m_nextCueCommandMode ? live->nextCue() : live->currentCue();
}

void QZCommandLineController::doTimeCommandString(const QString &text)
{
    doTimeCommandStringForCue(text, cueForTime());
}

void QZCommandLineController::doTimeCommandStringForCue(const QString &text, const std::shared_ptr<QZCue> &cue)
{
    const QString t = text.mid(5);
    if (t.isEmpty())
        return;
    if (t == QLatin1String("!") || t == QLatin1String("f")) {
        if (m_playback)
            m_playback->liveController().setQuickmode(t == QLatin1String("!"));
        return;
    }
    const QStringList times = parseTimeString(t);
    if (const QString why = timesProblem(times); !why.isEmpty()) {
        reportRefusedCommand(why);
        return;
    }
    if (!cue)
        return;
    doSetTimesForCue(times, cue);
    if (m_nextCueCommandMode) {
        if (m_playback)
            m_playback->setLiveCueNextCue(cue);
        setNextCueCommandMode(false);
    }
}

void QZCommandLineController::doSetTimesForCue(const QStringList &times, const std::shared_ptr<QZCue> &cue)
{
    if (!cue || times.isEmpty())
        return;
    const qint64 part = cue->currentPartIndex();
    const bool keepUp = times[0] == QLatin1String("*") || times[0] == QLatin1String("time:");
    const QString up = keepUp ? cue->upStringForPart(part) : times[0];
    m_editor.setCuePartUptimeObject(cue, part, up);
    if (times.size() == 1) {
        m_editor.setCuePartDowntimeObject(cue, part, up);
        return;
    }
    m_editor.setCuePartDowntimeObject(cue, part,
                                      times[1] == QLatin1String("*") ? cue->downStringForPart(part) : times[1]);
    if (times.size() >= 3)
        m_editor.setCueFollowObject(cue, times[2]);
}

// ---- external command strings ----

void QZCommandLineController::interpretExternalCommandString(const QString &text)
{
    for (const QString &piece : text.split(u';'))
        doExternalCommandString(standardizeExternalCommandString(piece));
}

QString QZCommandLineController::externalCommandStringProblem(const QString &text) const
{
    const auto context = channelListContext();
    for (const QString &piece : text.split(u';')) {
        const QString s = standardizeExternalCommandString(piece);
        if (const QString why = QZCommandParser::externalCommandProblem(s, piece, context); !why.isEmpty())
            return why;
        const int state = commandStateForString(s);
        if (state == kCue || state == kRecordChannels)
            if (const QString why = cueNumbersProblem(removeBlanksOutsideDelimiters(s, '\'')); !why.isEmpty())
                return why;
    }
    return {};
}

QString QZCommandLineController::standardizeExternalCommandString(const QString &text) const
{
    return QZCommandParser::standardizeExternalCommandString(text, m_text, m_lastCommand);
}

void QZCommandLineController::doExternalCommandString(const QString &text)
{
    setCommandStateWithString(text);
    parseCommandForChannels(text);
    GatedCommand gate(*this);
    UndoGroup group(m_doc.undoManager());
    parseCommandLine(text);
}

} // namespace tessaline
