// The command handlers' questions, the dispatch of a command by its state,
// channel lists, level and time commands, and wheels on a typed group or sub.
#include "commandline/QZCommandHandlers.h"

#include "commandline/QZCommandLineState.h"
#include "commandline/QZCommandLineView.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/HomeLevels.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "foundation/CTRepeatedLog.h"
#include "foundation/CTStatusMessage.h"
#include "foundation/CTTextConversions.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "commandline/QZColorEditor.h"
#include "commandline/QZDefinedValueEditor.h"
#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"
#include "platform/CTColor.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace tessaline {

namespace {

constexpr char kRepeatLevelKey[] = "enable_repeat_level";

bool repeatLevel()
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(kRepeatLevelKey));
}

} // namespace

// The callbacks given to the tracking handler and to the editor capture this object, so it must
// stay at one address while either can call. Each level the editor reports is kept in the state as
// the last level, which a bare "@" can later repeat.
QZCommandHandlers::QZCommandHandlers(QZCueDocument &document, QZDocumentPlayback *playback, QZCommandLineState &state)
    : m_doc(document), m_state(state), m_playback(playback), m_editor(document),
      m_tracking(m_editor, [this](const QList<qint64> &offered) { return chooseSubindices(offered); })
{
    m_editor.setPlayback(playback);
    m_editor.setLastLevelHandler([this](float level) { m_state.setLastLevel(level); });
}

QString QZCommandHandlers::textAfter(const QString &text, const char *keyword)
{
    const qsizetype at = text.indexOf(QLatin1String(keyword));
    return at < 0 ? QString() : text.mid(at + qsizetype(strlen(keyword)));
}

QString QZCommandHandlers::entryKind(const std::shared_ptr<QZCueList> &list) const
{
    if (list == m_doc.groups())
        return QStringLiteral("Group");
    return list == m_doc.subs() ? QStringLiteral("Sub") : QStringLiteral("Cue");
}

// ---- questions ----

bool QZCommandHandlers::questionOpen() const
{
    return m_doc.questions().open();
}

// Lets one question be open at a time. If one is open already, ask is not called and the caller
// gets refused, the answer that stands for declining. Otherwise m_whenAsked is told first, and the
// question then counts as open while ask runs.
int QZCommandHandlers::askOperator(const std::function<int()> &ask, int refused) const
{
    if (m_doc.questions().open()) {
        m_state.reportRefusedCommand(QString::fromLatin1(kQuestionOpenMessage));
        return refused;
    }
    if (m_whenAsked)
        m_whenAsked();
    int answer = refused;
    {
        const QZOperatorQuestions::Asking asking(m_doc.questions());
        answer = ask();
    }
    // A command refused while the question was open is told so no longer.
    m_state.withdrawRefusal(QString::fromLatin1(kQuestionOpenMessage));
    return answer;
}

// With a handler set, yes becomes 0 and no becomes 1, the places of the two buttons in the alert,
// so a refused question reads as no. Without one the alert is not wrapped in askOperator: while a
// command is gated its presenter does that itself, and a second wrap would find its own question
// open and refuse it.
bool QZCommandHandlers::askToReplace(const QString &message, bool merge)
{
    if (m_replaceQuestion)
        return askOperator([&] { return m_replaceQuestion(message, merge) ? 0 : 1; }, 1) == 0;
    return AlertPresenter::ask(message, QString(), {QStringLiteral("OK"), QStringLiteral("Cancel")},
                               AlertRequest::Style::Informational) == 0;
}

bool QZCommandHandlers::askToIncludeGroup(const QString &message)
{
    if (m_includeGroupQuestion)
        return askOperator([&] { return m_includeGroupQuestion(message) ? 0 : 1; }, 1) == 0;
    return AlertPresenter::ask(message, QString(), {QStringLiteral("Yes"), QStringLiteral("No")}) == 0;
}

// The caller gets the whole offer when there is no view to ask through, the answer of the view
// when there is one, or no value when another question was open. The numbers 0 and 1 given to
// askOperator are not read; chosen alone carries the result.
std::optional<QList<qint64>> QZCommandHandlers::chooseSubindices(const QList<qint64> &offered) const
{
    if (!m_state.view())
        return offered;
    std::optional<QList<qint64>> chosen;
    askOperator(
        [&] {
            chosen = m_state.view()->chooseSubindices(offered);
            return 0;
        },
        1);
    return chosen;
}

// While a command runs, the alerts it shows go through the one-question
// rule (and tell a waiting door that the operator is asked). The alert is
// shown by the presenter outside every command's gate, so a command of
// another show nested in this one's question is judged by its own.
class QZCommandHandlers::AlertGate final : public AlertPresenter
{
public:
    AlertGate(const QZCommandHandlers &owner, std::shared_ptr<AlertPresenter> shown)
        : m_owner(owner), m_shown(std::move(shown))
    {
    }
    // The answer is a button's index. A request with fewer than two buttons asks nothing, so it
    // can be turned into a note and answered 0. One that does ask goes through askOperator and is
    // answered with its last button when refused: index 1 for two buttons, 2 for three.
    int runModal(const AlertRequest &request) override
    {
        // A notice while a question is open is said beside the field
        // instead of covering the question.
        if (request.buttonTitles.size() < 2 && m_owner.questionOpen()) {
            m_owner.m_state.reportRefusedCommand(QStringList{request.messageText, request.informativeText}.join(u' ').trimmed());
            return 0;
        }
        // Shown over this show's window, whichever window is active.
        AlertRequest owned = request;
        if (!owned.owner)
            owned.owner = m_owner.m_doc.questions().owner();
        return m_owner.askOperator([&] { return m_shown->runModal(owned); },
                                   int(std::max<qsizetype>(request.buttonTitles.size() - 1, 0)));
    }
    const std::shared_ptr<AlertPresenter> &shown() const { return m_shown; }

private:
    const QZCommandHandlers &m_owner;
    std::shared_ptr<AlertPresenter> m_shown;
};

// Installs a gate for this command's show. If the current presenter is itself a gate, the
// presenter inside it is taken instead, so gates do not stack; stacked gates would put one alert
// through the question rule of both commands.
QZCommandHandlers::GatedCommand::GatedCommand(const QZCommandHandlers &owner)
    : m_previous(AlertPresenter::current())
{
    std::shared_ptr<AlertPresenter> shown = m_previous;
    if (const auto gate = std::dynamic_pointer_cast<AlertGate>(shown))
        shown = gate->shown();
    m_gate = std::make_shared<AlertGate>(owner, std::move(shown));
    AlertPresenter::setCurrent(m_gate);
}

// Puts m_previous back only while this object's own gate is current; a presenter set by someone
// else in the meantime stays.
QZCommandHandlers::GatedCommand::~GatedCommand()
{
    if (AlertPresenter::current() == m_gate)
        AlertPresenter::setCurrent(m_previous);
}

// ---- dispatch ----

void QZCommandHandlers::parseCommandLine(const QString &typed)
{
    execute(QZCommandParser::parse(typed, m_state.commandState));
}

// Sends a parsed command to the handler for its state. A plain channel list runs nothing by
// itself, since it has no level yet; only a repeated level completes it. States without a case are
// ignored.
void QZCommandHandlers::execute(const QZCommandParser::Command &command)
{
    const QString &s = command.text;
    const QString &cl = command.typed;
    // A bare "@" repeats the last group level when the operator asked for that.
    auto repeated = [&] {
        return cl.endsWith(u'@') && repeatLevel()
                   ? std::optional<QString>(s + QString::asprintf("%f", double(m_state.lastLevel())))
                   : std::nullopt;
    };
    switch (command.state) {
    case QZCommandParser::kLevel: handleLevelCommandCommandLine(s, cl); break;
    case QZCommandParser::kRecordChannels: handleRecordCommandCommandLine(s, cl); break;
    case QZCommandParser::kCue: handleCueNumberCommand(s); break;
    case QZCommandParser::kGroupSub:
        if (const auto again = repeated())
            handleGroupSubCommandCommandLine(*again, *again);
        else
            handleGroupSubCommandCommandLine(s, cl);
        break;
    case QZCommandParser::kOtherCommand: handleCommandCollectCommand(s); break;
    case QZCommandParser::kDimmerCheck: handleDimmerCheckCommand(s); break;
    case QZCommandParser::kPatch: handlePatchCommand(s); break;
    case QZCommandParser::kFind: handleFindCommand(s); break;
    case QZCommandParser::kChannels:
        if (const auto again = repeated())
            handleLevelCommandCommandLine(*again, cl);
        break;
    default: break;
    }
}

// The state is set to empty before the channels are parsed, because parseCommandForChannels goes
// by the state: in the empty state it drops the highlights and finds no list to set new ones from.
void QZCommandHandlers::clearTheCommandLine()
{
    // What an emptied field does: no state, no highlights, an empty echo.
    m_state.text.clear();
    m_state.commandState = QZCommandParser::kEmpty;
    parseCommandForChannels(QString());
    m_state.setText(QString());
}

// Checks a line of commands, split at ";", without running it, and gives the first reason found or
// an empty text. Each piece is judged against the present command text and last command, not
// against what the pieces before it would leave. Cue and record pieces also have their cue numbers
// checked, and a cue piece must first have a form the parser knows.
QString QZCommandHandlers::externalCommandStringProblem(const QString &text) const
{
    const auto context = channelListContext();
    for (const QString &piece : text.split(u';')) {
        const QString s = QZCommandParser::standardizeExternalCommandString(piece, m_state.text, m_state.lastCommand());
        if (const QString why = QZCommandParser::externalCommandProblem(s, piece, context); !why.isEmpty())
            return why;
        const int state = QZCommandParser::commandStateForString(s);
        if (state == QZCommandParser::kCue || state == QZCommandParser::kRecordChannels) {
            const auto command = QZCommandParser::cueCommand({state, removeBlanksOutsideDelimiters(s, '\''), s});
            if (state == QZCommandParser::kCue && command.form == QZCommandParser::CueCommand::Form::None)
                return notACueCommand(piece);
            if (const QString why = cueNumbersProblem(command); !why.isEmpty())
                return why;
        }
    }
    return {};
}

// ---- channel lists ----

void QZCommandHandlers::parseCommandForChannels(const QString &text)
{
    const auto setup = m_doc.channelsSetup();
    if (!setup)
        return;
    // A record names no channels but reads the selection ("record group:"
    // holds the selected channels): the selection stands while one is typed
    // or comes from a door.
    if (m_state.commandState == QZCommandParser::kCue && text.trimmed().startsWith(u'r', Qt::CaseInsensitive))
        return;
    // A typed list starts from no highlights, so channels deleted from it lose theirs; numbers
    // outside the patch are passed over. A group line keeps what is highlighted until its group is
    // found, and a sub line leaves the highlights alone.
    if (m_state.commandState != QZCommandParser::kGroupSub) {
        setup->unhilightAllChannelTemplates();
        if (const auto refs = channelArrayFromCommandString(text))
            for (const ChannelRef &ref : *refs)
                if (ref.channel >= 1 && ref.channel <= setup->numberOfChannels())
                    setup->setHighlightForChannelAtNumber(true, ref.channel);
    } else {
        setHilitesForGroupSubCommandStringHiliteSub(text, false);
    }
    m_state.channelsChanged();
}

QZCommandParser::ChannelListContext QZCommandHandlers::channelListContext() const
{
    return {m_doc.numberOfChannels(), m_doc.currentSubindex(),
            [this](const QString &name) { return m_doc.subindexForSubindexString(name); }};
}

std::optional<QZCommandHandlers::ChannelRefs>
QZCommandHandlers::channelArrayFromCommandString(const QString &text)
{
    // Only these three states hold a channel list. In the others the stored last command and the
    // noted refusal are left as they were, and no value is returned, which is not the same as a
    // list that came out empty.
    if (m_state.commandState != QZCommandParser::kChannels && m_state.commandState != QZCommandParser::kLevel && m_state.commandState != QZCommandParser::kRecordChannels)
        return std::nullopt;
    const QString t = QZCommandParser::channelListText(text, m_state.commandState);
    m_state.setLastCommand(t);
    auto list = QZCommandParser::channelList(t, channelListContext());
    m_refusedChannels = list.refusal;
    return std::move(list.refs);
}

// Tells what the last parsed list refused, once: the text is cleared at the end, so a second call
// says nothing. The log gets it in either case, and so does the view if there is one; lastRefusal
// is set only when the text does not end in the left-out note.
void QZCommandHandlers::reportRefusedChannels()
{
    if (m_refusedChannels.isEmpty())
        return;
    // A range cut at the patch's end still ran: the note tells the operator,
    // but a door does not answer it as a refusal.
    if (!m_refusedChannels.endsWith(QLatin1String(QZCommandParser::kLeftOut)))
        m_state.lastRefusal = m_refusedChannels;
    CTRepeatedLog::log(m_refusedChannels);
    if (m_state.view())
        m_state.view()->commandRefused(m_refusedChannels);
    m_refusedChannels.clear();
}

void QZCommandHandlers::setHilitesForGroupSubCommandStringHiliteSub(const QString &text, bool hiliteSub)
{
    // "group: 2@50" is cut at the "@" and loses its blanks, leaving "group:2"; the name after the
    // six characters of "group:" is "2". The size tests below ask for at least one character of a
    // name.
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

void QZCommandHandlers::handleLevelCommandCommandLine(const QString &s, const QString &cl)
{
    // The form of the command comes from the parser and the channels from the typed line; if
    // either is missing nothing runs. Refusals in the list are told first, so they are heard even
    // when the command then does nothing. The next-cue mode holds for one command and is switched
    // off on both ways out.
    const auto command = QZCommandParser::levelCommand(s, cl);
    const auto refs = channelArrayFromCommandString(cl);
    reportRefusedChannels();
    // A parameter name the show has nowhere ("32.Edge" with no edge in the
    // patch) is refused whole, by the name typed.
    if (command && refs) {
        const auto unknown = std::find_if(refs->begin(), refs->end(),
                                          [](const ChannelRef &ref) { return ref.subindex == NotFound; });
        if (unknown != refs->end()) {
            static const QRegularExpression typedName(QStringLiteral("\\.\\s*([^\\d\\s.@&>+-][^@&>]*)"));
            // The name is read back from the text before the "@", since the reference holds only
            // NotFound: "32.Edge@50" gives "Edge". The first character may not be a digit or a
            // sign, so "32.5" gives nothing and the general wording is used.
            const QString name = typedName.match(cl.section(u'@', 0, 0)).captured(1).trimmed();
            m_state.reportRefusedCommand(QStringLiteral("Channel %1 has no %2.")
                                             .arg(unknown->channel)
                                             .arg(name.isEmpty() ? QStringLiteral("such parameter") : name));
            m_state.setNextCueCommandMode(false);
            return;
        }
    }
    if (command && refs) {
        using Form = QZCommandParser::LevelCommand::Form;
        switch (command->form) {
        // Home, park and level work on the parsed list, while frame, colour and defined value are
        // given only their argument and act on the highlighted channels.
        case Form::Home: doHomeCommandString(*refs); break;
        case Form::Frame: doFrameCommandString(command->argument); break;
        case Form::Color: doColorCommandString(command->argument); break;
        case Form::Park: doParkCommandForChannelsLevelString(*refs, command->argument); break;
        case Form::DefinedValue: doDefinedValueCommandString(command->argument); break;
        case Form::Level: doAtCommandStringLevel(*refs, command->argument); break;
        }
    }
    m_state.setNextCueCommandMode(false);
}

void QZCommandHandlers::doAtCommandStringLevel(const ChannelRefs &refs, const QString &level)
{
    if (level == QLatin1String("select")) {
        m_state.setClickClearsCommand(true);
        return;
    }
    const auto cue = m_state.currentCueForCommand();
    const auto setup = m_doc.channelsSetup();
    // A level for a parameter the channel does not have would sit in the cue
    // with nothing to output it: it is refused, and the operator told which.
    ChannelRefs with;
    std::vector<ChannelRef> without;
    // The references are sorted before anything is written: those the patch has no parameter for
    // are told at the end, those a group holds are dropped here, and the rest are written. If none
    // is left, the display and the cue are not touched.
    for (const ChannelRef &ref : refs) {
        if (setup && !setup->subchannelForNumberSubindex(ref.channel, ref.subindex))
            without.push_back(ref);
        // A level a group of the cue holds is refused (and said) whole:
        // neither its level nor its mark is written, and no step is left.
        else if (!cue || !m_doc.refusesLevelEdit(*cue, ref.channel, ref.subindex))
            with.push_back(ref);
    }
    if (!with.empty()) {
        m_editor.updateDisplayForUndo();
        {
            // The levels run on into the cues after it together, cue by cue.
            QZCueDocument::TrackedLevelsBatch batch(m_doc, cue);
            for (const ChannelRef &ref : with) {
                m_editor.setCueChannelSubindexLevelString(cue, ref.channel, ref.subindex, level);
                m_editor.setCueChannelSubindexMark(cue, ref.channel, ref.subindex, true);
            }
        }
        m_editor.updateDisplayNowForRedo();
        noteLevelsOutsideCurrentPart(cue, with);
    }
    m_state.setClickClearsCommand(true);
    if (!without.empty())
        reportMissingParameter(without.size(), without.front());
}

QString QZCommandHandlers::parameterName(qint64 subindex) const
{
    // Intensity is named so; a parameter by its title, else by its number.
    if (subindex == 0)
        return QStringLiteral("intensity");
    // A title that is only the number counts as none: parameter 7 titled "7" is named "parameter
    // 7", not "7".
    const QString title = m_doc.titleForSubindex(subindex);
    const QString number = QString::number(subindex);
    return title.isEmpty() || title == number ? QStringLiteral("parameter %1").arg(number) : title;
}

void QZCommandHandlers::reportMissingParameter(size_t count, const ChannelRef &first)
{
    if (count == 1)
        m_state.reportRefusedCommand(
            QStringLiteral("Channel %1 has no %2.").arg(first.channel).arg(parameterName(first.subindex)));
    else
        m_state.reportRefusedCommand(QStringLiteral("%1 channels (from %2) have no %3.")
                                         .arg(count)
                                         .arg(first.channel)
                                         .arg(parameterName(first.subindex)));
}

void QZCommandHandlers::noteLevelsOutsideCurrentPart(const std::shared_ptr<QZCue> &cue, const ChannelRefs &refs) const
{
    // A level keeps the part its channel belongs to, whichever part is
    // current: the operator is told where it went and how to move it.
    if (!cue || cue->numberOfParts() == 0 || !m_state.view())
        return;
    // Parts count from 0 here and from 1 in the note, so index 1 is told as part 2.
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
    m_state.view()->commandRefused(note);
}

void QZCommandHandlers::doHomeCommandString(const ChannelRefs &refs)
{
    const auto cue = m_state.currentCueForCommand();
    const auto setup = m_doc.channelsSetup();
    m_editor.updateDisplayForUndo();
    // One typed channel may stand for several parameters, so each reference is first widened to
    // the parameters that go home. Each gets its own home level, as text through the same setter
    // as a typed level, and is marked like one.
    for (const ChannelRef &ref : refs)
        for (const qint64 subindex : homeSubindicesForChannelSubindex(*setup, ref.channel, ref.subindex)) {
            m_editor.setCueChannelSubindexLevelString(cue, ref.channel, subindex,
                                                      setup->homeStringForChannelNumberSubindex(ref.channel, subindex));
            m_editor.setCueChannelSubindexMark(cue, ref.channel, subindex, true);
        }
    m_state.setClickClearsCommand(true);
    m_editor.updateDisplayNowForRedo();
}

void QZCommandHandlers::doFrameCommandString(const QString &frame)
{
    constexpr qint64 kFrameSubindex = 1;
    const auto cue = m_state.currentCueForCommand();
    const auto setup = m_doc.channelsSetup();
    if (!cue || !setup)
        return;
    // Frame 1 is index 0, so "@Frame2" gives 1; a 0 becomes -1 and is refused below.
    const qint64 index = intValue(frame) - 1;
    // A command that would change nothing says so, and changes nothing.
    if (index < 0) {
        m_state.reportRefusedCommand(QStringLiteral("\"Frame\" takes a frame number (\"@Frame2\"); full is \"@FL\"."));
        return;
    }
    qint64 highlighted = 0;
    qint64 first = 0;
    qint64 framed = 0;
    // Counts before writing: first keeps the lowest highlighted channel, framed counts those that
    // have a frame. The command is refused when channels are highlighted and none has one; in a
    // mixed selection the second loop passes over the channels without a frame.
    for (qint64 ch = 1; ch <= setup->numberOfChannels(); ++ch) {
        if (setup->highlightForChannelAtNumber(ch)) {
            first = highlighted++ ? first : ch;
            framed += setup->subchannelForNumberSubindex(ch, kFrameSubindex) ? 1 : 0;
        }
    }
    if (highlighted > 0 && framed == 0) {
        m_state.reportRefusedCommand(highlighted == 1
                                         ? QStringLiteral("Channel %1 has no frame parameter.").arg(first)
                                         : QStringLiteral("%1 channels (from %2) have no frame parameter.")
                                               .arg(highlighted)
                                               .arg(first));
        return;
    }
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
    m_state.setClickClearsCommand(true);
    m_editor.updateDisplayNowForRedo();
}

void QZCommandHandlers::doColorCommandString(const QString &text)
{
    // Exactly two numbers are wanted, hue and saturation, both in hundredths: "33,100" gives hue
    // 0.33 and saturation 1, and "33,150" is held at 1 too. A text with one number or three does
    // nothing.
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return;
    // Hue goes round the circle; a saturation outside 0-100 would give
    // colour components outside 0-1.
    const double hue = doubleValue(parts[0]) / 100;
    const double saturation = std::clamp(doubleValue(parts[1]) / 100, 0.0, 1.0);
    if (!std::isfinite(hue))
        return;
    const QString refused = QZColorEditor(m_editor).setHighlightedChannelsColorUpdate(
        CTColor::colorWithHueSaturationBrightness(hue, saturation, 1, 1, CTColor::Space::DeviceRGB), true);
    if (!refused.isEmpty())
        m_state.reportRefusedCommand(refused);
}

void QZCommandHandlers::doParkCommandForChannelsLevelString(const ChannelRefs &refs, const QString &p)
{
    constexpr double kParkOff = -1;
    constexpr double kParkAtLive = -2;
    // No text gives -1, park off; "." or "-In-Place" gives -2, park at the live level; other text
    // is read as the level itself, so "50" parks at 50. Both special values are negative, which
    // the test on value further down relies on.
    const double value = p.isEmpty() ? kParkOff
                         : (p == QLatin1String(".") || p == QLatin1String("-In-Place")) ? kParkAtLive
                                                                                         : doubleValue(p);
    const auto setup = m_doc.channelsSetup();
    if (!setup)
        return;
    m_editor.updateDisplayForUndo();
    // Park values are read by the output pass under the patch's lock.
    auto setPark = [this, setup](const std::shared_ptr<QZSubchannel> &sc, double park) {
        // The undo step carries the value read before the change and takes the same lock when it
        // writes it back, because the output pass may be reading park values then too.
        m_doc.undoManager().registerUndoWithTarget(this, [sc, old = sc->park(), setup] {
            std::lock_guard<QZChannelsSetup> guard(*setup);
            sc->setPark(old);
        });
        std::lock_guard<QZChannelsSetup> guard(*setup);
        sc->setPark(park);
    };
    auto parkChannel = [&](qint64 ch, qint64 subindex) {
        // The live level is looked up when the command runs and stored as an ordinary park value,
        // so later changes to the live cue do not move it.
        for (const auto &sc : setup->allSubchannelsForNumberSubindex(ch, subindex))
            setPark(sc, value == kParkAtLive ? m_doc.liveCue()->levelForChannelSubindex(ch, subindex) : value);
    };
    const auto inUse = setup->subindexListForHighlightedChannels(true);
    // Park off and park in place may concern several parameters, so with two or more in use on the
    // highlighted channels the operator picks which. If no choice comes back nothing is parked. A
    // typed level skips the question and goes to the parameter named in each reference.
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
    m_state.setClickClearsCommand(true);
    m_editor.updateDisplayNowForRedo();
}

void QZCommandHandlers::doDefinedValueCommandString(const QString &text)
{
    // The shortest name with its two quotes, as in 'a', has three characters. The name runs from
    // the first quote to the last, so one that holds a quote itself stays whole.
    if (text.size() < 3)
        return;
    const qsizetype open = text.indexOf(u'\'');
    const qsizetype close = text.lastIndexOf(u'\'');
    if (open < 0 || close <= open)
        return;
    const QString name = text.mid(open + 1, close - open - 1);
    if (!QZDefinedValueEditor(m_editor).setDefinedValueOfHighlightedChannels(name))
        m_state.reportRefusedCommand(QStringLiteral("No highlighted channel has a value named \"%1\".").arg(name));
}

// ---- times ----

std::shared_ptr<QZCue> QZCommandHandlers::cueForTime() const
{
    if (!m_doc.liveMode())
        return m_doc.currentCueForMode(m_doc.displayMode());
    const auto &live = m_doc.liveCue();
    return m_state.nextCueCommandMode() ? live->nextCue() : live->currentCue();
}

void QZCommandHandlers::doTimeCommandString(const QString &text)
{
    doTimeCommandStringForCue(text, cueForTime());
}

void QZCommandHandlers::doTimeCommandStringForCue(const QString &text, const std::shared_ptr<QZCue> &cue)
{
    // The five characters of "time:" are dropped. A remaining "!" or "f" sets no time: it turns
    // the playback's quick mode on or off and leaves the next-cue mode as it was.
    const QString t = text.mid(5);
    if (t.isEmpty())
        return;
    if (t == QLatin1String("!") || t == QLatin1String("f")) {
        if (m_playback)
            m_playback->liveController().setQuickmode(t == QLatin1String("!"));
        return;
    }
    const QStringList times = QZCommandParser::parseTimeString(t);
    if (const QString why = QZCommandParser::timesProblem(times); !why.isEmpty()) {
        m_state.reportRefusedCommand(why);
        return;
    }
    if (!cue)
        return;
    doSetTimesForCue(times, cue);
    // The cue is handed to the playback as the next cue after its times are written, and the mode
    // ends here; the refusals above return earlier and leave it on.
    if (m_state.nextCueCommandMode()) {
        if (m_playback)
            m_playback->setLiveCueNextCue(cue);
        m_state.setNextCueCommandMode(false);
    }
}

// "*" keeps what the cue has. One time sets both: "5" gives up 5 and down 5. With "5", "*" and "2"
// the up time is 5, the down time stays and the follow becomes 2. Up and down belong to the
// current part, the follow to the whole cue.
void QZCommandHandlers::doSetTimesForCue(const QStringList &times, const std::shared_ptr<QZCue> &cue)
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

// ---- wheels on a typed group or sub ----

void QZCommandHandlers::deltaLevelsSwapPanTiltUndoable(double delta, bool swap, bool undoable)
{
    // Without a typed group or sub the wheel moves the highlighted channels. With one it rewrites
    // the line and runs it: "group: 2@50" turned by 5 becomes "group: 2@55", and turned by -60 it
    // stops at 0. A line without a level first gets one, with no delta added: a sub's master
    // level, else "00".
    QString text = m_state.text;
    const bool group = text.startsWith(QLatin1String("group:")) || text.startsWith(QLatin1String("Group:"));
    const bool sub = text.startsWith(QLatin1String("sub:"));
    if (!group && !sub) {
        m_editor.deltaLevelsOfHighlightedChannelsSwapPanTiltUndoable(delta, swap, undoable);
        return;
    }
    const qsizetype at = text.indexOf(u'@');
    if (at < 0) {
        QString level = QStringLiteral("00");
        if (sub)
            if (const auto entry = m_doc.subs()->cueForDescriptionString(text.mid(5).trimmed()))
                if (auto *s = dynamic_cast<QZSub *>(entry.get()))
                    level = QString::number(qRound(s->masterLevel()));
        text += u'@' + level;
    } else if (text.mid(at + 1).isEmpty()) {
        text += QStringLiteral("00");
    } else {
        const double value = std::clamp(std::trunc(double(intValue(text.mid(at + 1))) + delta), 0.0, 100.0);
        text = text.left(at + 1) + QString::number(qint64(value));
    }
    m_state.setCommandFieldString(text);
    // The options add up: 1 for undoable, 2 for a sub. Seven characters drop "group: " and five
    // drop "sub: ", blank included.
    doGroupSubAtCommandStringOptions(text.mid(sub ? 5 : 7).trimmed(), (undoable ? 1 : 0) + (sub ? 2 : 0));
}

QString QZCommandHandlers::switchGroupCommandString(bool next)
{
    const QString current = m_state.lastCommand().mid(6).trimmed();
    const QString adjacent = m_doc.adjacentGroupForGroupNext(current, next);
    if (adjacent.isEmpty())
        return QString();
    doGroupSubAtCommandStringOptions(current + QStringLiteral("@0"), 0);
    return QStringLiteral("group: %1@%2").arg(adjacent, QString::asprintf("%f", double(m_state.lastLevel())));
}

} // namespace tessaline
