// Execution, dispatch, channel lists, level and time commands, and the
// command strings that arrive from outside the keyboard.
#include "commandline/QZCommandLineController.h"
#include "commandline/QZColorEditor.h"

#include "commandline/QZCommandLineFeedback.h"
#include "commandline/QZCommandLineView.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/HomeLevels.h"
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

namespace {

// The end of the note on the channels of a range past the patch's end.
constexpr char kLeftOut[] = ": left out.";

} // namespace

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

std::optional<QZCommandLineController::ChannelRef> QZCommandLineController::decodeChannel(const QString &text) const
{
    const double decoded = QZStringUtilities::decodeChannelProperty(QVariant(text)).x();
    // Beyond any patch (or not a number): -1, which every use refuses.
    const qint64 channel = decoded >= 0 && decoded <= double(kMaxChannels) ? qint64(decoded) : -1;
    const qint64 subindex = text.contains(u'.') ? m_doc.subindexFromChannelDotString(text) : m_doc.currentSubindex();
    return ChannelRef{channel, subindex};
}

std::optional<QZCommandLineController::ChannelRefs>
QZCommandLineController::channelArrayFromCommandString(const QString &text)
{
    if (m_commandState != kChannels && m_commandState != kLevel && m_commandState != kRecordChannels)
        return std::nullopt;
    QString t = removeTabsAndSpaces(text);
    if (m_commandState == kRecordChannels) {
        t = t.left(t.indexOf(u'@'));
        t = t.left(t.indexOf(QLatin1String("copyTo")));
    } else if (m_commandState == kLevel) {
        t = t.left(t.indexOf(u'@'));
    }
    setLastCommand(t);
    const qint64 count = m_doc.numberOfChannels();
    m_refusedChannels.clear();
    QStringList outside;
    QStringList beyond; // the parts of ranges past the patch's end
    ChannelRefs refs;
    for (const QString &element : t.split(u'&')) {
        const qsizetype thru = element.indexOf(u'>');
        if (thru < 0) {
            const ChannelRef ref = *decodeChannel(element);
            if (ref.channel >= 1 && ref.channel <= count)
                refs.push_back(ref);
            else if (!element.isEmpty())
                outside.append(element);
            continue;
        }
        QString to = element.mid(thru + 1);
        if (to.isEmpty())
            continue;
        QList<qint64> exceptions;
        if (const qsizetype minus = to.indexOf(u'-'); minus >= 0) {
            for (const QString &e : to.mid(minus + 1).split(u'-'))
                exceptions.append(intValue(e));
            to = to.left(minus);
        }
        const ChannelRef from = *decodeChannel(element.left(thru));
        const ChannelRef last = *decodeChannel(to);
        if (from.channel == 0 || last.channel == 0 || from.subindex != last.subindex) {
            m_refusedChannels = from.subindex != last.subindex && from.channel != 0 && last.channel != 0
                                    ? QStringLiteral("Channel range %1 names two parameters.").arg(element)
                                    : QStringLiteral("\"%1\" is not a channel range.").arg(element);
            return std::nullopt;
        }
        // Ends beyond any patch would make the range loop for ever.
        if (from.channel < 1 || last.channel < 1 || from.channel > kMaxChannels || last.channel > kMaxChannels) {
            m_refusedChannels = QStringLiteral("Channel range %1 is outside 1-%2.").arg(element).arg(kMaxChannels);
            return std::nullopt;
        }
        const qint64 low = std::min(from.channel, last.channel);
        const qint64 high = std::min(std::max(from.channel, last.channel), count);
        if (std::max(from.channel, last.channel) > count)
            beyond.append(QStringLiteral("%1-%2").arg(std::max(low, count + 1)).arg(std::max(from.channel, last.channel)));
        for (qint64 ch = low; ch <= high; ++ch)
            if (!exceptions.contains(ch))
                refs.push_back(ChannelRef{ch, from.subindex});
    }
    if (!outside.isEmpty())
        m_refusedChannels = QStringLiteral("%1 %2 %3 not in the patch (1-%4).")
                                .arg(outside.size() == 1 ? QStringLiteral("Channel") : QStringLiteral("Channels"),
                                     outside.join(QStringLiteral(", ")),
                                     outside.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                                .arg(count);
    else if (!beyond.isEmpty())
        m_refusedChannels = QStringLiteral("Channels %1 are not in the patch (1-%2)").append(QLatin1String(kLeftOut))
                                .arg(beyond.join(QStringLiteral(", ")))
                                .arg(count);
    return refs;
}

void QZCommandLineController::reportRefusedChannels()
{
    if (m_refusedChannels.isEmpty())
        return;
    // A range cut at the patch's end still ran: the note tells the operator,
    // but a door does not answer it as a refusal.
    if (!m_refusedChannels.endsWith(QLatin1String(kLeftOut)))
        m_lastRefusal = m_refusedChannels;
    CTLog::log(m_refusedChannels);
    if (m_view)
        m_view->commandRefused(m_refusedChannels);
    m_refusedChannels.clear();
}

std::optional<QStringList> QZCommandLineController::arrayElementsUsingAndOrThru(const QString &text, qint64 limit)
{
    const qsizetype thru = text.indexOf(u'>');
    if (thru < 0)
        return text.split(u'&');
    const qint64 a = integerValue(QStringView(text).left(thru));
    const qint64 b = integerValue(QStringView(text).mid(thru + 1));
    if (a < 0 || b < 0 || a > limit || b > limit) {
        CTLog::reportStatusLevel(QStringLiteral("Range %1 is outside 0-%2.").arg(text).arg(limit), StatusLevelNotice);
        return std::nullopt;
    }
    QStringList result;
    for (qint64 i = std::min(a, b); i <= std::max(a, b); ++i)
        result.append(QString::number(i));
    return result;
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
    const qsizetype at = s.indexOf(u'@');
    const auto refs = channelArrayFromCommandString(cl);
    reportRefusedChannels();
    if (at >= 0 && refs) {
        const QString level = s.mid(at + 1);
        auto after = [&](const char *keyword) { return level.mid(level.indexOf(QLatin1String(keyword)) + qsizetype(std::strlen(keyword))); };
        if (cl.endsWith(QLatin1String("home")))
            doHomeCommandString(*refs);
        else if (cl.contains(QLatin1String("Frame")))
            doFrameCommandString(after("Frame"));
        else if (cl.contains(QLatin1String("Color")))
            doColorCommandString(after("Color"));
        else if (cl.contains(QLatin1String("Park")))
            doParkCommandForChannelsLevelString(*refs, after("Park"));
        else if (level.endsWith(u'\''))
            doDefinedValueCommandString(level);
        else
            doAtCommandStringLevel(*refs, level);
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
    for (const ChannelRef &ref : refs)
        for (const qint64 subindex : homeSubindicesForChannelSubindex(*setup, ref.channel, ref.subindex)) {
            m_editor.setCueChannelSubindexLevelString(cue, ref.channel, subindex,
                                                      setup->homeStringForChannelNumberSubindex(ref.channel, subindex));
            m_editor.setCueChannelSubindexMark(cue, ref.channel, subindex, true);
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

QStringList QZCommandLineController::parseTimeString(const QString &t)
{
    auto orKeep = [](const QString &s) { return s.isEmpty() ? QStringLiteral("*") : s; };
    const qsizetype down = t.indexOf(QLatin1String("downtime:"));
    if (down < 0)
        return {orKeep(t)};
    QStringList parts{orKeep(t.left(down))};
    const QString rest = t.mid(down + 9);
    const qsizetype follow = rest.indexOf(QLatin1String("follow:"));
    parts.append(orKeep(follow < 0 ? rest : rest.left(follow)));
    if (follow >= 0)
        parts.append(rest.mid(follow + 7));
    return parts;
}

QString QZCommandLineController::timesProblem(const QStringList &times)
{
    // Seconds, minutes:seconds or hours:minutes:seconds (or a timecode's four
    // fields), from 0: "nan", "-5" or "abc" would be read as some other time.
    static const QRegularExpression time(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)(:\\d*(\\.\\d*)?){0,3}$"));
    for (qsizetype i = 0; i < times.size(); ++i) {
        const QString &text = times[i];
        // "*" keeps a time; an empty follow-on removes it.
        if (text == QLatin1String("*") || text == QLatin1String("time:") || (i == 2 && text.isEmpty()))
            continue;
        if (!time.match(text).hasMatch())
            return QStringLiteral("\"%1\" is not a time (seconds, or minutes:seconds, from 0).").arg(text.left(40));
    }
    return QString();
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

namespace {

// The forms handleCommandCollectCommand takes.
bool isCollectCommand(const QString &s)
{
    static const char *const prefixes[] = {"time:", "part:", "Display:"};
    for (const char *prefix : prefixes)
        if (s.startsWith(QLatin1String(prefix)))
            return true;
    if (s.compare(QLatin1String("UNMARK"), Qt::CaseInsensitive) == 0
        || s.compare(QLatin1String("CLEARSUBS"), Qt::CaseInsensitive) == 0)
        return true;
    const QString keyword = removeTabsAndSpaces(s);
    static const char *const tracking[] = {"blocktracking:", "don'tblocktracking:", "dotrack:", "don'ttrack:"};
    for (const char *form : tracking)
        if (keyword.startsWith(QLatin1String(form)))
            return true;
    return false;
}

// A level as the level setter reads it: FL, a percentage, hex (h), DMX (d),
// a fraction of bytes, a step up or down, or a named value in quotes.
bool isLevelText(const QString &level)
{
    static const QRegularExpression form(QStringLiteral(
        "^(FL|[hH][0-9A-Fa-f]+|[dD]\\d+|\\d+/\\d+|\\d+(\\.\\d*)?|\\.\\d+|select|\\+\\+|--"
        "|[-+][ep]\\d*(\\.\\d*)?|[-+](FL|[hH][0-9A-Fa-f]+|[dD]\\d+|\\d+(\\.\\d*)?|\\.\\d+)|'[^']*')$"));
    return form.match(level).hasMatch();
}

} // namespace

QString QZCommandLineController::externalCommandStringProblem(const QString &text) const
{
    for (const QString &piece : text.split(u';')) {
        const QString s = standardizeExternalCommandString(piece);
        const int state = commandStateForString(s);
        if (state == kOtherCommand && !isCollectCommand(removeBlanksOutsideDelimiters(s, '\'')))
            return QStringLiteral("\"%1\" is not a command").arg(piece);
        if (state == kCue || state == kRecordChannels) {
            if (const QString why = cueNumbersProblem(removeBlanksOutsideDelimiters(s, '\'')); !why.isEmpty())
                return why;
        }
        if (state != kChannels && state != kLevel)
            continue;
        const QString compact = removeTabsAndSpaces(s);
        const qsizetype at = compact.indexOf(u'@');
        const QString list = at < 0 ? compact : compact.left(at);
        for (const QString &element : list.split(u'&')) {
            QString ends = element;
            if (const qsizetype minus = ends.indexOf(u'-', ends.indexOf(u'>')); minus > 0 && ends.contains(u'>'))
                ends.truncate(minus);
            // A range may reach past the patch (it is cut at its end); one channel may not.
            const qint64 highest = ends.contains(u'>') ? kMaxChannels : m_doc.numberOfChannels();
            for (const QString &end : ends.split(u'>')) {
                const auto ref = decodeChannel(end);
                if (end.isEmpty() || !ref || ref->channel < 1 || ref->channel > highest)
                    return QStringLiteral("\"%1\" names no channel of the patch").arg(element);
            }
        }
        if (state == kLevel) {
            const QString level = compact.mid(at + 1);
            const bool keyword = compact.endsWith(QLatin1String("home")) || compact.contains(QLatin1String("Frame"))
                                 || compact.contains(QLatin1String("Color")) || compact.contains(QLatin1String("Park"));
            if (!keyword && !isLevelText(level))
                return QStringLiteral("\"%1\" is not a level").arg(level);
        }
    }
    return {};
}

QString QZCommandLineController::standardizeCommandString(const QString &text)
{
    return replaceFirstOccurrence(replaceFirstOccurrence(text, QStringLiteral("*"), QStringLiteral("@")),
                                  QStringLiteral("/"), QStringLiteral(">"));
}

QString QZCommandLineController::standardizeExternalCommandString(const QString &text) const
{
    const QString s = standardizeCommandString(text);
    if (s.isEmpty())
        return s;
    auto starts = [&](const char *p) { return s.startsWith(QLatin1String(p)); };
    const QString rest = s.mid(1);
    const QChar first = s[0];
    if (first == u'q' || first == u'Q')
        return QStringLiteral("cue:") + rest;
    if ((first == u't' && !starts("time:")) || (first == u'T' && !starts("Time:")))
        return QStringLiteral("time:") + rest;
    if ((first == u'g' && !starts("group:"))
        || (first == u'G' && !starts("Group:") && !starts("Group!:") && !starts("GoTo")))
        return QStringLiteral("group: ") + rest;
    if ((first == u's' && !starts("sub:")) || (first == u'S' && !starts("Sub:")))
        return QStringLiteral("sub: ") + rest;
    if (first == u'@')
        return (m_text.isEmpty() ? m_lastCommand : m_text) + s;
    if ((first == u'+' || first == u'-') && m_text.isEmpty())
        return m_lastCommand + u'@' + s;
    if (first == u'^')
        return QStringLiteral("Display:") + rest;
    return s;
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
