// The handlers that execute parsed commands: record, copy, move, cue and
// time commands, groups and subs, dimmer check, patch, find and go-to-cue.
#include "commandline/QZCommandLineController.h"

#include "commandline/QZCommandLineFeedback.h"
#include "commandline/QZCommandLineView.h"
#include "commandline/QZCueNumberText.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZGroupList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "platform/CTNumberText.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDimmerProfileManager.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"
#include "foundation/AlertPresenter.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <tuple>
#include <utility>

namespace tessaline {

namespace {

// The low four bits of a record's options hold the mode plus one, so these flags start at 16 and
// can be summed with it without collision. A channel record into subs (mode 2) gives 3 + 16 = 19,
// and 19 & 15 gives the 3 back.
constexpr int kOptionHilite = 16;
constexpr int kOptionOverwrite = 32;
constexpr int kOptionSkipSubs = 64;
// The two bump markers travel in the same float as a percent level and are told apart by being
// negative. The group path hands them on as they are, while the sub path drops negative levels, so
// "++" and "--" leave a sub's master unchanged.
constexpr float kBumpUpMarker = -200;
constexpr float kBumpDownMarker = -300;
// Dimmer profiles: 0 to 2 are the fixed ones, then the curves.
constexpr int kProfileCount = QZDimmerProfileManager::kFirstCurveProfile + QZDimmerProfileManager::kNumberOfCurves;

// Answers what follows the first occurrence of the keyword, so after("1>5@recordsub:3", "sub:") is
// "3". A missing keyword and a keyword at the very end both give an empty string, so a caller that
// must tell them apart has to test for the keyword first.
QString after(const QString &text, const char *keyword)
{
    const qsizetype at = text.indexOf(QLatin1String(keyword));
    return at < 0 ? QString() : text.mid(at + qsizetype(strlen(keyword)));
}

// The cue numbered n, cue 0 included (the list's lookup skips numbers of 0
// and below).
std::shared_ptr<QZCue> cueNumbered(const QZCueList &list, float n)
{
    // A plain scan that returns the first match in list order. Copy, move and the renumbering of
    // cue 0 come here by number instead of holding on to a cue, because the list may be replaced
    // or re-sorted between two steps.
    for (qint64 i = 0; i < list.count(); ++i)
        if (QZCue::cueMatchesNumber(*list.cueAtIndex(i), n))
            return list.cueAtIndex(i);
    return nullptr;
}

// Cue numbers a command may make: finite and not negative. Why not, else empty.
QString cueNumberRefusal(double number)
{
    // Zero passes, since cue 0 is a real cue here. The finite test is what stops infinity, which
    // would pass the comparison; a NaN fails both tests.
    if (std::isfinite(number) && number >= 0)
        return QString();
    return QStringLiteral("Cue number %1 refused.").arg(number);
}

// The record commands of the cue state: the mode (-1 the current list, 0
// cues, 1 groups, 2 subs), whether it records over a cue without asking,
// and whether it leaves the subs out.
constexpr std::pair<const char *, std::tuple<int, bool, bool>> kRecordForms[] = {
    {"record:", {-1, false, false}},    {"recordcue:", {0, false, false}}, {"recordgroup:", {1, false, false}},
    {"recordsub:", {2, false, false}},  {"record!:", {-1, true, false}},   {"recordcue!:", {0, true, false}},
    {"recordgroup!:", {1, true, false}}, {"recordsub!:", {2, true, false}}, {"Record:", {-1, false, true}},
};

// The most cues one record command makes.
constexpr qint64 kMaxRecordNames = 1000;

// The cue names a record command records into. A range names every whole
// number between its ends and every cue already there, so that new cues can
// be recorded over a range (the list's own range form names existing cues
// only); a range of more than kMaxRecordNames numbers is refused.
QStringList recordNamesWithString(const QZCueList &list, const QString &text, QString *refusal)
{
    // The range branch handles just the plain "a>b" form. A single number, or a list with "&"
    // (even one that also holds a range), is left to the list's own reading.
    const qsizetype thru = text.indexOf(u'>');
    if (thru < 0 || text.contains(u'&'))
        return list.arrayOfCueNamesWithString(text);
    const double a = doubleValue(QStringView(text).left(thru));
    const double b = doubleValue(QStringView(text).mid(thru + 1));
    // The ends may be typed in either order. "5>3.5" gives low 3.5 and high 5; counting starts at
    // the ceiling of 3.5, so the whole numbers are 4 and 5, and a cue 3.7 already in the list is
    // added below. The 3.5 itself is named only if such a cue exists.
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    if (low < 0 || high - low > double(kMaxRecordNames)) {
        *refusal = QStringLiteral("Record range %1 is refused: one record makes at most %2 cues.")
                       .arg(text)
                       .arg(kMaxRecordNames);
        // An empty answer alone does not say the range was refused; the caller tests the refusal
        // text, which is filled just before.
        return {};
    }
    QList<float> numbers;
    for (double n = std::ceil(low); n <= high; n += 1)
        numbers.append(float(n));
    for (qint64 i = 0; i < list.count(); ++i) {
        // Existing cues inside the range are added unless they lie within 0.001 of a number
        // already there. Without that tolerance a cue 4 would be named twice, and so recorded
        // twice by one command.
        const float n = list.cueAtIndex(i)->number();
        if (n >= low && n <= high
            && std::none_of(numbers.begin(), numbers.end(), [n](float m) { return std::fabs(m - n) < 0.001f; }))
            numbers.append(n);
    }
    // The existing point cues were appended after the whole numbers, so sorting puts 3.7 before 4
    // again and the record runs through the cues in ascending order.
    std::sort(numbers.begin(), numbers.end());
    QStringList names;
    for (float n : numbers)
        names.append(QString::asprintf("%f", double(n)));
    return names;
}

// What a question calls the entries of a list: "Cue", "Group" or "Sub".
QString entryKind(const QZCueDocument &doc, const std::shared_ptr<QZCueList> &list)
{
    // The lists are told apart by identity, not by content, so a list that is neither the
    // document's groups nor its subs is called "Cue". The result also goes into the "does not
    // exist" refusals.
    if (list == doc.groups())
        return QStringLiteral("Group");
    return list == doc.subs() ? QStringLiteral("Sub") : QStringLiteral("Cue");
}

// "Sub 1 exists. Replace?": the question names the entry and its list.
QString existingWarningString(const QString &kind, const QZCue &entry, bool merge)
{
    return QStringLiteral("%1 %2 exists. %3")
        .arg(kind, entry.numberString(), merge ? QStringLiteral("Merge into it?") : QStringLiteral("Replace?"));
}

} // namespace

// The one place that keeps two questions from being open at once. It answers the index of the
// chosen button, or the caller's refused value when another question is already open, so each
// caller must pass the value that means "no" in its own numbering.
int QZCommandLineController::askOperator(const std::function<int()> &ask, int refused) const
{
    // This can be reached while a question is up, because remote commands still run then. The
    // second question is reported and declined, not queued.
    if (m_questionOpen) {
        reportRefusedCommand(QString::fromLatin1(kQuestionOpenMessage));
        return refused;
    }
    // The hook runs before the question blocks, so a door that is waiting on this command can
    // answer its caller first. It is called once per question that is really put, not for one
    // refused above.
    if (m_whenAsked)
        m_whenAsked();
    m_questionOpen = true;
    const int answer = ask();
    m_questionOpen = false;
    return answer;
}

// An installed question is wrapped here, turning yes into 0 and no into 1, so a refusal counts as
// Cancel. The alert path needs no wrapping of its own: while a command runs, the current presenter
// is the gate, which applies the same rule.
bool QZCommandLineController::askToReplace(const QString &message, bool merge)
{
    if (m_replaceQuestion)
        return askOperator([&] { return m_replaceQuestion(message, merge) ? 0 : 1; }, 1) == 0;
    return AlertPresenter::ask(message, QString(), {QStringLiteral("OK"), QStringLiteral("Cancel")},
                               AlertRequest::Style::Informational) == 0;
}

bool QZCommandLineController::askToIncludeGroup(const QString &message)
{
    if (m_includeGroupQuestion)
        return askOperator([&] { return m_includeGroupQuestion(message) ? 0 : 1; }, 1) == 0;
    return AlertPresenter::ask(message, QString(), {QStringLiteral("Yes"), QStringLiteral("No")}) == 0;
}

// Three outcomes: without a view everything offered counts as chosen; with one the operator's
// choice is returned; and an empty optional means cancelled, which is also what remains when the
// question was refused because another is open.
std::optional<QList<qint64>> QZCommandLineController::chooseSubindices(const QList<qint64> &offered) const
{
    if (!m_view)
        return offered;
    std::optional<QList<qint64>> chosen;
    askOperator(
        [&] {
            // The choice leaves through the captured variable, since askOperator can carry nothing
            // but an int. The 0 and 1 handed to it here are not looked at.
            chosen = m_view->chooseSubindices(offered);
            return 0;
        },
        1);
    return chosen;
}

// While a command runs, the alerts it shows go through the one-question
// rule (and tell a waiting door that the operator is asked). The alert is
// shown by the presenter outside every command's gate, so a command of
// another show nested in this one's question is judged by its own.
class QZCommandLineController::AlertGate final : public AlertPresenter
{
public:
    AlertGate(const QZCommandLineController &owner, std::shared_ptr<AlertPresenter> shown)
        : m_owner(owner), m_shown(std::move(shown))
    {
    }
    int runModal(const AlertRequest &request) override
    {
        // A notice while a question is open is said beside the field
        // instead of covering the question.
        if (request.buttonTitles.size() < 2 && m_owner.m_questionOpen) {
            m_owner.reportRefusedCommand(QStringList{request.messageText, request.informativeText}.join(u' ').trimmed());
            return 0;
        }
        // A refused alert is answered with its last button, so alerts shown during a command must
        // list the declining choice last. With {"OK", "Cancel"} the answer is 1, Cancel; with one
        // button or none it is 0.
        return m_owner.askOperator([&] { return m_shown->runModal(request); },
                                   int(std::max<qsizetype>(request.buttonTitles.size() - 1, 0)));
    }
    const std::shared_ptr<AlertPresenter> &shown() const { return m_shown; }

private:
    const QZCommandLineController &m_owner;
    std::shared_ptr<AlertPresenter> m_shown;
};

// Puts a gate for this owner in front of the current presenter for the lifetime of the object.
// When a gate is already current, its inner presenter is taken, so gates do not stack and one
// alert is not judged by two owners.
QZCommandLineController::GatedCommand::GatedCommand(const QZCommandLineController &owner)
    : m_previous(AlertPresenter::current())
{
    std::shared_ptr<AlertPresenter> shown = m_previous;
    if (const auto gate = std::dynamic_pointer_cast<AlertGate>(shown))
        shown = gate->shown();
    m_gate = std::make_shared<AlertGate>(owner, std::move(shown));
    AlertPresenter::setCurrent(m_gate);
}

QZCommandLineController::GatedCommand::~GatedCommand()
{
    // The previous presenter is restored only if this gate is still the current one. If something
    // else was installed in the meantime, putting the old one back would throw that away.
    if (AlertPresenter::current() == m_gate)
        AlertPresenter::setCurrent(m_previous);
}

// ---- channel records and copies ----

void QZCommandLineController::handleRecordCommandCommandLine(const QString &s, const QString &cl)
{
    // Names are checked before the channel list is read or a level is touched, so a bad cue number
    // refuses the whole command. The next-cue mode is switched off on this early exit as on the
    // normal one at the end.
    if (const QString why = cueNumbersProblem(s); !why.isEmpty()) {
        reportRefusedCommand(why);
        setNextCueCommandMode(false);
        return;
    }
    if (s.contains(u'@')) {
        // An unreadable channel list records nothing. A readable one that names channels outside
        // the patch still records: the channels left out are reported first, and the record goes
        // on with the others.
        const bool listed = channelArrayFromCommandString(cl).has_value();
        reportRefusedChannels();
        if (listed) {
            // "recordcue:" does not contain "record:", because the colon is part of the keyword,
            // so these tests cannot catch each other's forms. "1>5@recordsub:3" ends with names
            // "3" and mode 2; the true passed each time limits the record to the highlighted
            // channels.
            if (cl.contains(QLatin1String("record:")))
                doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(after(s, "record:"), -1, true, false, false);
            else if (s.contains(QLatin1String("recordcue:")))
                doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(after(s, "cue:"), 0, true, false, false);
            else if (s.contains(QLatin1String("recordgroup:")))
                doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(after(s, "group:"), 1, true, false, false);
            else if (s.contains(QLatin1String("recordsub:")))
                doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(after(s, "sub:"), 2, true, false, false);
            else
                clearTheCommandLine();
        }
    } else if (cl.contains(QLatin1String("copyTo:"))) {
        doHighlightedChannelsCopyToCommand(after(cl, "copyTo:").remove(u' '));
    } else {
        clearTheCommandLine();
    }
    setNextCueCommandMode(false);
}

void QZCommandLineController::doHighlightedChannelsCopyToCommand(const QString &names)
{
    const auto &live = m_doc.liveCue();
    // The reference cue is what relative names are resolved against. In live it is the next cue
    // when that mode is on and the current cue otherwise; in blind it is the current cue of the
    // displayed list.
    const auto reference = m_doc.liveMode() ? (m_nextCueCommandMode ? live->nextCue() : live->currentCue())
                                            : m_doc.currentCueForMode(m_doc.displayMode());
    const auto list = m_doc.currentCueList();
    if (!list)
        return;
    const QStringList targets = list->arrayOfCueNamesWithStringAllowCurrent(names, reference.get());
    // In live, outside next-cue mode, the levels come from the live cue itself, so what is on
    // stage is copied and not what the current cue has stored. In the other cases the reference
    // cue is also the source.
    const std::shared_ptr<QZCue> source =
        m_doc.liveMode() && !m_nextCueCommandMode ? std::static_pointer_cast<QZCue>(live) : reference;
    m_tracking.setHighlightedChannelsLevelsInCuesCurrentCue(targets, source);
}

// ---- record ----

void QZCommandLineController::doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(const QString &text, int mode,
                                                                                   bool hilite, bool overwrite,
                                                                                   bool skipSubs)
{
    QString names = text;
    QString time;
    QString smode;
    // Times are looked for first, so a "-" inside the time text is not taken for a mode. "3time:5"
    // gives names "3" and time "time:5"; "3-all" gives names "3" and mode "all". The two cannot be
    // combined in one command.
    if (const qsizetype t = text.indexOf(QLatin1String("time:")); t >= 0) {
        names = text.left(t);
        time = QStringLiteral("time:") + text.mid(t + 5);
    } else if (const qsizetype minus = text.indexOf(u'-'); minus >= 0) {
        names = text.left(minus);
        smode = text.mid(minus + 1);
    }
    const std::shared_ptr<QZCueList> list = mode == 0   ? m_doc.cues()
                                            : mode == 1 ? m_doc.groups()
                                            : mode == 2 ? m_doc.subs()
                                                        : m_doc.currentCueList();
    // Adding one turns mode -1, the current list, into 0, so the low bits stay unsigned.
    // "recordcue!:" becomes 1 + 32 = 33.
    int options = (mode + 1) + (hilite ? kOptionHilite : 0) + (overwrite ? kOptionOverwrite : 0)
                  + (skipSubs ? kOptionSkipSubs : 0);
    QString refusal;
    // No names still yields one entry, an empty string, so the record loop runs once and picks its
    // own target. An empty list would record nothing.
    const QStringList namesList =
        names.isEmpty() ? QStringList{QString()} : recordNamesWithString(*list, names, &refusal);
    if (!refusal.isEmpty()) {
        reportRefusedCommand(refusal);
        return;
    }
    std::shared_ptr<const QZCue> levelsAsked;
    // With two or more names the question is put once for the whole command. It is asked only if
    // at least one of the entries exists; otherwise the cues are simply created.
    if (!overwrite && namesList.size() >= 2 && list->atLeastOneCueExistsInNames(namesList)) {
        // Remote commands may change the stage while the question is open.
        if (const auto source = m_doc.currentCueForMode(m_doc.displayMode()))
            levelsAsked = source->copy();
        if (!askToReplace(QStringLiteral("%1s %2: one or more exist. %3")
                              .arg(entryKind(m_doc, list), names,
                                   hilite ? QStringLiteral("Merge into them?") : QStringLiteral("Replace?")),
                          hilite))
            return;
        // Having asked for the whole set, the flag keeps the loop from asking again for each
        // entry. The levels saved above go along, so what gets recorded is the stage at the moment
        // of the question.
        options |= kOptionOverwrite;
    }
    recordCuesToCueListTimeSmodeOptions(namesList, list, time, smode, options, levelsAsked);
}

// The answer has two layers that must not be mixed up: an empty optional means record nothing, a
// null list inside it means record every subindex, and a list means just those subindices.
std::optional<std::shared_ptr<QZSubindexList>> QZCommandLineController::subindicesForRecordMode(const QString &mode) const
{
    if (mode.isEmpty())
        return chosenSubindicesOfHighlightedChannels();
    if (mode == QLatin1String("all"))
        return m_doc.channelsSetup()->subindexListForHighlightedChannels(true);
    auto list = QZSubindexList::subindexListForMode(mode);
    // An unknown mode word is reported and cancels the record; falling back to "everything" would
    // overwrite parameters the operator tried to leave out.
    if (!list || list->count() == 0) {
        CTLog::reportStatusLevel(QStringLiteral("Record mode %1 is not known.").arg(mode), StatusLevelNotice);
        return std::nullopt;
    }
    return list;
}

std::optional<std::shared_ptr<QZSubindexList>> QZCommandLineController::chosenSubindicesOfHighlightedChannels() const
{
    // Channels of one parameter record everything; with more the operator
    // chooses, once for the whole command, and a cancel records nothing.
    const auto inUse = m_doc.channelsSetup()->subindexListForHighlightedChannels(true);
    // With fewer than two parameters in use there is nothing to choose, so the null list is
    // returned and the operator is not asked.
    if (!inUse || inUse->count() < 2)
        return std::shared_ptr<QZSubindexList>();
    QList<qint64> offered;
    for (qint64 i = 0; i < inUse->count(); ++i)
        offered.append(inUse->subindexAtIndex(i));
    const auto chosen = chooseSubindices(offered);
    if (!chosen)
        return std::nullopt;
    // Even a choice of nothing produces a list object here, which stays distinct from the null
    // list that stands for everything.
    auto list = QZSubindexList::emptySubindexList();
    for (qint64 subindex : *chosen)
        list->addSubindexRef(QZSubindexRef(subindex, 0));
    return list;
}

void QZCommandLineController::copyHighlightedLevels(const QZCue &from, QZCue &to,
                                                    const std::shared_ptr<QZSubindexList> &subindices)
{
    const auto setup = m_doc.channelsSetup();
    // Both calls touch the highlighted channels alone. A null list selects the copy that takes no
    // subindex filter.
    if (subindices)
        to.copyLevelsFromCueIfHighlightedInSubindicesMark(from, *setup, *subindices, true);
    else
        to.copyLevelsFromCueIfHighlightedIn(from, *setup);
}

void QZCommandLineController::recordCuesToCueListTimeSmodeOptions(const QStringList &names,
                                                                  const std::shared_ptr<QZCueList> &inList,
                                                                  QString time, const QString &smode, int options,
                                                                  std::shared_ptr<const QZCue> levelsAsked)
{
    // Here m is the mode plus one: 0 the current list, 1 cues, 2 groups, 3 subs. The tests and the
    // m - 1 further down depend on that shift.
    const int m = options & 15;
    // The current list counts as the displayed one by definition. Otherwise the display modes
    // share the record's numbering less one: a group record has m = 2 and matches display mode 1.
    const bool sameMode = m == 0 || m - 1 == m_doc.displayMode();
    const bool hilite = options & kOptionHilite;
    const bool overwrite = options & kOptionOverwrite;
    const bool live = m_doc.liveMode();
    const auto source = m_doc.currentCueForMode(m_doc.displayMode());
    // The subindices of a channel record; an unknown mode or a cancelled
    // choice records nothing.
    const auto recordMode = hilite ? subindicesForRecordMode(smode) : std::shared_ptr<QZSubindexList>();
    // This tests the optional and not the list inside it. A whole-cue record holds a null list in
    // a filled optional and so goes on; a cancelled choice or an unknown mode stops here, before
    // an undo copy is made.
    if (!recordMode)
        return;
    const std::shared_ptr<QZSubindexList> subindices = *recordMode;
    const bool skipSubs = options & kOptionSkipSubs;
    QZSubList *subs = m_playback ? m_playback->subList() : nullptr;
    // In live mode a whole-cue record takes the running sub levels too.
    auto recordSubs = [&](QZCue &cue) {
        // Sub levels are left out of channel records, blind records and the forms that skip subs.
        // Without a playback there is no running sub list, and the step does nothing.
        if (live && !hilite && !skipSubs && subs)
            subs->recordToSubBufferCue(cue);
    };
    std::shared_ptr<QZCueList> list = inList;
    const QString kind = entryKind(m_doc, inList);
    // The list is copied for undo once per command, however many cues it makes.
    bool listCopied = false;
    auto editableList = [&] {
        // The first call rebinds the outer list to what listWithUndo returns, so later passes look
        // names up and create cues in that same list. Copying again per cue would split one
        // command's undo.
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
            // "0" asks for the next number after the current cue in live, or after the displayed
            // cue in blind. The loop takes the name by value so that it can be replaced here with
            // the number found.
            if (name == QLatin1String("0"))
                name = QString::asprintf("%f", double(list->numberForNextCueAfter(
                                                   live ? m_doc.liveCue()->currentCue().get() : source.get())));
            target = list->existingCueForNumberString(name);
        } else if (live) {
            // In live, a record without a name goes to the current cue, whether it records
            // channels or the whole cue.
            target = m_doc.liveCue()->currentCue();
        } else if (!hilite) {
            // In blind, a whole-cue record has to name its destination; without one nothing is
            // recorded.
            return;
        } else {
            // In blind, a channel record without a name puts the highlighted levels on the live
            // cue. This case asks no question, marks no differences and does not change the
            // current cue.
            target = m_doc.liveCue();
            liveRecord = true;
        }
        if (!source)
            return;
        // When the question was put for the whole set, the levels come from the copy made then;
        // otherwise from the displayed cue as it is now.
        const QZCue &from = levelsAsked ? *levelsAsked : *source;
        const auto record = [&](QZCue &cue) {
            if (hilite) {
                copyHighlightedLevels(from, cue, subindices);
            } else {
                // A whole-cue record replaces the levels and, in live, brings the marks along. The
                // channel form above leaves channels that are not highlighted as they were, which
                // is why its question says "Merge".
                cue.copyLevelsFromCue(from);
                if (live)
                    cue.copyMarksFromCue(from);
            }
            recordSubs(cue);
        };
        // Whether the display stays on its list after the record, or shows
        // the recorded entry.
        const bool stay = !(sameModeSwitch && sameMode) || live || liveRecord;
        // Read before a new cue is assigned to target. The display step below depends on it: an
        // existing entry is shown only if the display switched to its list, while a new one is
        // shown whenever blind after record is set. Not staying shows the entry in both cases.
        const bool existed = target != nullptr;
        if (target && !overwrite && !liveRecord) {
            // The record is made as the question is asked, on a copy: remote
            // commands run while it is open, and what OK confirms is the stage
            // as it was when asked.
            const auto recorded = target->copy();
            // The copy gets the full record, running sub levels included, before the operator is
            // asked. The edit after OK then just carries the finished levels and marks over, and
            // does not read the stage a second time.
            record(*recorded);
            if (!askToReplace(existingWarningString(kind, *target, hilite), hilite)) {
                time.clear();
                continue;
            }
            m_editor.editCueChannelsUndoably(target, [&](QZCue &cue) {
                cue.copyLevelsFromCue(*recorded);
                cue.copyMarksFromCue(*recorded);
            });
            m_editor.markDifferencesWithPreviousForCue(target);
        } else if (target) {
            // Here the record runs straight on the cue inside the undoable edit, as no question
            // stands between the command and the change. This covers the "!" forms, a set already
            // confirmed and the nameless channel record onto the live cue.
            m_editor.editCueChannelsUndoably(target, record);
            if (!liveRecord)
                m_editor.markDifferencesWithPreviousForCue(target);
        } else {
            // The names were checked as text earlier; this checks the number they become, which
            // also covers one worked out from "0". A refusal ends the whole command, and cues
            // recorded before it stay.
            const float number = floatValue(name);
            if (const QString why = cueNumberRefusal(number); !why.isEmpty()) {
                reportRefusedCommand(why);
                return;
            }
            // Applies in blind, when the displayed cue is cue 0 of the list recorded into. Its
            // levels already are what would be recorded, so giving it the number saves making a
            // second cue and leaving the 0 behind.
            if (sameMode && !live && source->number() == 0 && list->indexOfCue(source.get()) != QZCue::kNotFound) {
                // A new show's only cue 0 takes the number instead.
                editableList();
                // Cue 0 is looked up again in the editable list, because the list may have been
                // exchanged for undo and the source pointer need not belong to it. Sorting
                // follows, since the new number can belong elsewhere in the order.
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
            // The new cue is filled and the list re-sorted under the live state lock, so a holder
            // of that lock does not meet a half-recorded cue. The mutex is recursive, so code
            // called from here may take it again on this thread.
            std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
            record(*target);
            list->sortCues();
            if (list == m_doc.cues())
                m_doc.cues()->markDifferencesWithPreviousForCue(*target);
        }
        // Blind after record: the display goes to the list recorded into.
        const bool switched = blindAfterRecord && !sameMode;
        if (switched) {
            // Different modes imply m of at least 1, so m - 1 is a valid display mode. The local
            // "live" was read before the loop and keeps its value, so the branch below still
            // handles the record by the mode the command started in.
            m_doc.setModeToLive(false);
            m_doc.setDisplayMode(m - 1);
            setNextCueCommandMode(false);
            m_doc.updateDisplay();
        }
        // Limited to the current list and the cues (m of 0 or 1): a group or sub recorded from
        // live must not become the cue on stage.
        if (live && m < 2 && !liveRecord) {
            // The recorded cue is the one on stage now: GO runs the cue after
            // it (or, with "record_sets_go", the recorded cue itself).
            if (m_playback) {
                // With a playback the change goes through it; without one the live cue is set
                // directly, which then needs the lock taken here.
                m_playback->setLiveCueCurrentCue(target);
            } else {
                std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
                m_doc.liveCue()->setCurrentQZCue(target);
            }
            if (defaults.boolForKey(QStringLiteral("record_sets_go")) && m_playback)
                m_playback->setLiveCueNextCue(target);
            if (defaults.boolForKey(QStringLiteral("record_updates_live"))) {
                // Copying the recorded levels back onto the live cue changes what is on stage, so
                // it waits for the setting and holds the lock.
                std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
                m_doc.liveCue()->copyLevelsFromCue(*target);
            }
        } else if ((existed ? switched && !liveRecord : blindAfterRecord) || !stay) {
            // The recorded entry becomes the current one of the list shown.
            m_doc.setCurrentCueAndUpdate(target);
            m_doc.updateDisplay();
        }
        // Reported per recorded cue, and before the times are set. Cues skipped by a declined
        // question or made by renumbering cue 0 do not get here.
        m_editor.cueWasRecorded();
        if (!time.isEmpty())
            doTimeCommandStringForCue(time, target);
    }
    // Output is asked for once after the loop, so recording a long range does not send for each
    // cue.
    m_editor.sendToOutput();
}

// ---- cue commands ----

QString QZCommandLineController::cueNumbersProblem(const QString &s) const
{
    // What a record names: nothing (the current cue), "0" (the next free
    // number) or cue numbers, before its times or its mode ("-" and a word).
    const auto recordNames = [](const QString &text) {
        const qsizetype t = text.indexOf(QLatin1String("time:"));
        // With times present, "-" is not searched for, so a minus inside the time text cannot cut
        // the names short. This is the same split as the record itself makes.
        const qsizetype minus = t >= 0 ? -1 : text.indexOf(u'-');
        // "3-all" leaves "3" to check and "-all" leaves nothing, which passes as the current cue.
        // "-3" also leaves nothing but has a digit after the minus, so the whole text is checked
        // as a number instead of passing as a mode.
        const QString names = t >= 0 ? text.left(t) : minus >= 0 ? text.left(minus) : text;
        // A mode is a word; "-" and a number is a negative cue number.
        if (names.isEmpty() && minus == 0 && text.size() > 1 && (text[1].isDigit() || text[1] == u'.'))
            return QZCueNumberText::problem(text);
        if (names.isEmpty() || names == QLatin1String("0"))
            return QString();
        return QZCueNumberText::listProblem(names);
    };
    // The order of the table does not matter: each keyword ends in its colon, so none is the
    // beginning of another. The match is case sensitive, which keeps "Record:" (without subs)
    // apart from "record:".
    for (const auto &[keyword, form] : kRecordForms)
        if (s.startsWith(QLatin1String(keyword)))
            return recordNames(s.mid(qsizetype(strlen(keyword))));
    // A channel record ("1>5@record:3").
    if (!s.isEmpty() && s[0].isDigit()) {
        for (const char *keyword : {"record:", "recordcue:", "recordgroup:", "recordsub:"})
            if (const qsizetype at = s.indexOf(QLatin1String(keyword)); at >= 0)
                return recordNames(s.mid(at + qsizetype(strlen(keyword))));
        // A text that starts with a digit and holds no record keyword ends here with no objection;
        // the forms below all start with a word.
        return {};
    }
    // A cue named by its "what" text, or by a cue number: a finer number
    // than commands make only when such a cue exists (read from a file), and
    // never a text that merely begins with a number ("1&nan").
    const auto cueName = [](const std::shared_ptr<QZCueList> &list, const QString &name) {
        const QString why = QZCueNumberText::problem(name);
        if (why.isEmpty() || !list)
            return why;
        // Digits with an optional point, ending in a digit: "12.3456" and ".5" match, "1." and
        // "1&nan" do not. Being static, the expression is built once and not for each command.
        static const QRegularExpression plainNumber(QStringLiteral("^\\d*\\.?\\d+$"));
        if (plainNumber.match(name).hasMatch() && list->existingCueForNumberString(name))
            return QString();
        // The last resort is a cue whose "what" text equals the whole name, case ignored. Only
        // when that fails too is the original objection about the number returned.
        for (const auto &cue : list->cues())
            if (const auto what = cue->what(); what && what->string().compare(name, Qt::CaseInsensitive) == 0)
                return QString();
        return why;
    };
    for (const char *keyword : {"copyTo:", "moveTo:"}) {
        // A move has one destination number, while a copy may go to a list or a range, so the two
        // are checked by different rules.
        const bool move = keyword[0] == 'm';
        const auto destination = [&](const QString &text) {
            return move ? QZCueNumberText::problem(text) : QZCueNumberText::listProblem(text);
        };
        if (s.startsWith(QLatin1String(keyword)))
            return destination(s.mid(qsizetype(strlen(keyword))));
        if (s.startsWith(QLatin1String("cue:")) && s.contains(QLatin1String(keyword))) {
            const QString rest = s.mid(4);
            // "cue:1>3copyTo:10" splits into source "1>3" and destination "10". The source is
            // checked first, so its objection is the one reported when both are bad.
            const QString source = rest.left(rest.indexOf(QLatin1String(keyword)));
            if (const QString why = QZCueNumberText::listProblem(source); !why.isEmpty())
                return why;
            return destination(after(rest, keyword));
        }
    }
    if (s.startsWith(QLatin1String("GoToCue:"))) {
        const QString name = s.mid(8);
        // Without "time:" the search gives -1, and left(-1) returns the whole string, so a name
        // typed without times is checked in full.
        return cueName(m_doc.cues(), name.left(name.indexOf(QLatin1String("time:"))));
    }
    if (s.startsWith(QLatin1String("cue:"))) {
        const QString rest = s.mid(4);
        if (const qsizetype t = rest.indexOf(QLatin1String("time:")); t >= 0)
            return QZCueNumberText::listProblem(rest.left(t));
        return cueName(m_doc.currentCueList(), rest);
    }
    return {};
}

void QZCommandLineController::reportRefusedCommand(const QString &why) const
{
    // The reason is kept so that a door can pick it up after its command and tell its caller. It
    // is logged even when there is no view to show it. A later refusal overwrites an earlier one.
    m_lastRefusal = why;
    CTLog::log(why);
    if (m_view)
        m_view->commandRefused(why);
}

void QZCommandLineController::handleCueNumberCommand(const QString &s)
{
    // Every form below relies on this check having passed. It comes before the first change, so a
    // command with a bad number leaves the show as it was.
    if (const QString why = cueNumbersProblem(s); !why.isEmpty()) {
        reportRefusedCommand(why);
        return;
    }
    for (const auto &[keyword, form] : kRecordForms)
        if (s.startsWith(QLatin1String(keyword))) {
            const auto [mode, overwrite, skip] = form;
            doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(s.mid(qsizetype(strlen(keyword))), mode, false,
                                                                 overwrite, skip);
            return;
        }
    // In live this is the current cue behind the stage, not the live cue itself, because copy and
    // move need an entry that has a number in the list.
    const auto current = m_doc.liveMode() ? m_doc.liveCue()->currentCue() : m_doc.currentCueForMode(m_doc.displayMode());
    // Copy and move act on the current cue, or on the cue named after "cue:".
    using CueTransfer = void (QZCommandLineController::*)(const QString &, const QString &);
    // Copy and move share their two spellings, "copyTo:10" for the current cue and
    // "cue:3copyTo:10" for a named one, so the table lets a single loop read both.
    static constexpr std::pair<const char *, CueTransfer> transfers[] = {
        {"copyTo:", &QZCommandLineController::doCopyCueTo},
        {"moveTo:", &QZCommandLineController::doMoveCueTo},
    };
    for (const auto &[keyword, transfer] : transfers) {
        if (s.startsWith(QLatin1String(keyword))) {
            // Without a current cue the short form does nothing, but it still ends the command
            // here.
            if (current)
                (this->*transfer)(current->numberString(), s.mid(qsizetype(strlen(keyword))));
            return;
        }
        if (s.startsWith(QLatin1String("cue:")) && s.contains(QLatin1String(keyword))) {
            const QString rest = s.mid(4);
            (this->*transfer)(rest.left(rest.indexOf(QLatin1String(keyword))), after(rest, keyword));
            return;
        }
    }
    if (s.startsWith(QLatin1String("GoToCue:"))) {
        handleGoToCueCommand(s.mid(8));
        return;
    }
    if (!s.startsWith(QLatin1String("cue:")))
        return;
    const QString rest = s.mid(4);
    if (const qsizetype t = rest.indexOf(QLatin1String("time:")); t >= 0) {
        // The times are checked before the loop over the cues, so a bad time changes none of them
        // instead of stopping part way through a range.
        if (const QString why = timesProblem(parseTimeString(rest.mid(t + 5))); !why.isEmpty()) {
            reportRefusedCommand(why);
            return;
        }
        const QStringList times = parseTimeString(rest.mid(t));
        for (const auto &cue : m_doc.currentCueList()->arrayOfCuesWithString(rest.left(t)))
            doSetTimesForCue(times, cue);
        return;
    }
    if (!m_playback)
        return;
    // In blind the lookup is in the main cue list whatever is displayed, because the jump below
    // first switches the display to mode 0.
    const auto cues = m_doc.liveMode() ? m_doc.currentCueList() : m_doc.cues();
    if (!rest.isEmpty() && cues && !cues->existingCueForNumberString(rest)) {
        reportRefusedCommand(QStringLiteral("%1 %2 does not exist.").arg(entryKind(m_doc, cues), rest));
        return;
    }
    if (!m_doc.liveMode()) {
        m_doc.setDisplayMode(0);
        m_playback->goToCue(rest);
    } else if (const auto cue = m_doc.currentCueList()->existingCueForNumberString(rest)) {
        // In live the typed cue becomes both current and next, so the following GO runs it. In
        // quickmode that GO is given at once.
        m_playback->setLiveCueCurrentAndNextCue(cue);
        if (m_playback->liveController().quickmode())
            m_playback->liveController().go(QZLiveController::Source::CommandLine);
    }
}

void QZCommandLineController::doCopyCueTo(const QString &source, const QString &destination)
{
    const auto list = m_doc.currentCueList();
    const auto cues = list->arrayOfCuesWithString(source);
    if (cues.isEmpty()) {
        CTLog::alertUserToStatusLevel(QStringLiteral("Copy did not complete"), StatusLevelError);
        return;
    }
    // One cue sent to several places is a different job from a shifted range: here each target is
    // read as an absolute number. "cue:1copyTo:5&7.5" makes 5 and 7.5 from cue 1.
    if (cues.size() == 1 && (destination.contains(u'&') || destination.contains(u'>'))) {
        m_doc.setCopyOfCurrentCueListForUndo();
        const float from = cues.front()->number();
        const QStringList targets = destination.contains(u'&') ? destination.split(u'&')
                                                               : list->arrayOfCueNamesWithString(destination);
        for (const QString &target : targets)
            doCopyCueNumberTo(from, floatValue(target));
        return;
    }
    // The lower end of the source lands on the destination and the rest keep their distances.
    // Copying 1>3 to 10 gives an offset of 9, so 10, 11 and 12. Taking the smaller of both ends
    // makes a range typed downwards behave the same.
    const float offset = floatValue(destination) - std::min(cues.front()->number(), cues.back()->number());
    // The source numbers are collected before the first copy, because each copy may replace
    // entries and re-sorts the list.
    QList<float> numbers;
    for (const auto &cue : cues)
        numbers.append(cue->number());
    m_doc.setCopyOfCurrentCueListForUndo();
    // False means the source is gone, the number was refused or the cue could not be created, and
    // the rest is given up. A declined replacement answers true, so the remaining cues are still
    // copied.
    for (float n : numbers)
        if (!doCopyCueNumberTo(n, n + offset)) {
            CTLog::reportStatusLevel(QStringLiteral("Copy cancelled"), StatusLevelNotice);
            return;
        }
}

bool QZCommandLineController::doCopyCueNumberTo(float src, float dst)
{
    const auto list = m_doc.currentCueList();
    const auto source = cueNumbered(*list, src);
    if (!source)
        return false;
    if (const QString why = cueNumberRefusal(dst); !why.isEmpty()) {
        reportRefusedCommand(why);
        return false;
    }
    std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
    // The destination can be taken, free or, when the source is cue 0, taken over by the source
    // itself. A declined question leaves both cues as they are.
    if (const auto existing = list->existingCueForCueNumber(dst)) {
        if (!askToReplace(existingWarningString(entryKind(m_doc, list), *existing, false))) {
            CTLog::reportStatusLevel(QStringLiteral("Copy cancelled"), StatusLevelNotice);
            return true;
        }
        // The number is set after the copy, so the entry ends up as dst whatever number comes over
        // with the source.
        existing->setWithCue(*source);
        existing->setNumber(dst);
    } else if (source->number() != 0) {
        const auto target = list->cueForCueNumberCreateChannelsSetup(dst, true, m_doc.channelsSetup().get());
        if (!target)
            return false;
        target->setWithCue(*source);
        target->setNumber(dst);
    } else {
        // Cue 0 is given the new number instead of being duplicated, the same treatment it gets
        // when a record names a new cue.
        source->setNumber(dst);
    }
    list->sortCues();
    // Difference marks compare a cue with the one before it, so they are worked out after the
    // sort, and only while cues are displayed.
    if (m_doc.displayMode() == 0)
        if (const auto target = list->existingCueForCueNumber(dst))
            list->markDifferencesWithPreviousForCue(*target);
    return true;
}

void QZCommandLineController::doMoveCueTo(const QString &source, const QString &destination)
{
    auto cues = m_doc.currentCueList()->arrayOfCuesWithString(source);
    if (cues.isEmpty()) {
        CTLog::alertUserToStatusLevel(QStringLiteral("Move did not complete"), StatusLevelError);
        return;
    }
    // As for copy, the lower end goes to the destination. Moving 1, 2 and 3 to 2 gives an offset
    // of 1; in reversed order 3 becomes 4, then 2 becomes 3, then 1 becomes 2, and no question
    // comes up about cues of the same move.
    const float offset = floatValue(destination) - std::min(cues.front()->number(), cues.back()->number());
    QList<float> numbers;
    for (const auto &cue : cues)
        numbers.append(cue->number());
    // Upward moves go highest first, so no cue lands on one still to move.
    if (offset > 0)
        std::reverse(numbers.begin(), numbers.end());
    m_doc.setCopyOfCurrentCueListForUndo();
    // The loop stops at the first negative result. The alert is kept for -1, a real failure; -2 is
    // the operator's own Cancel, which has already been reported.
    int result = 1;
    for (float n : numbers) {
        result = doMoveCueNumberTo(n, n + offset);
        if (result < 0)
            break;
    }
    // The sort waits until the moves are done and also runs after an early stop, since some cues
    // may have their new numbers by then.
    m_doc.currentCueList()->sortCues();
    if (result == -1)
        CTLog::alertUserToStatusLevel(QStringLiteral("Move did not complete"), StatusLevelError);
}

// Answers 1 for a plain renumbering, 2 when another cue was replaced, -1 when the source is
// missing or the number refused, and -2 when the operator declined. The list is not sorted here;
// the caller does that once.
int QZCommandLineController::doMoveCueNumberTo(float src, float dst)
{
    const auto list = m_doc.currentCueList();
    const auto source = cueNumbered(*list, src);
    if (!source)
        return -1;
    if (const QString why = cueNumberRefusal(dst); !why.isEmpty()) {
        reportRefusedCommand(why);
        return -1;
    }
    std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
    // A cue found at the destination may be the source itself, when the move does not change its
    // number. That is no conflict, so no question is put.
    if (const auto existing = list->existingCueForCueNumber(dst); existing && existing != source) {
        if (!askToReplace(existingWarningString(entryKind(m_doc, list), *existing, false))) {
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

// ---- groups and subs ----

void QZCommandLineController::handleGroupSubCommandCommandLine(const QString &s, const QString &cl)
{
    if (s.startsWith(QLatin1String("record:"))) {
        doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(s.mid(7), -1, false, false, false);
        return;
    }
    const auto setup = m_doc.channelsSetup();
    if (s.startsWith(QLatin1String("Updategroup:"))) {
        // The keyword is 12 characters long, so a shorter or equal text names no group: then the
        // presets of the live current cue are updated. With a number, that one group is updated
        // from the displayed cue.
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
    if (named) {
        const bool isSub = s.startsWith(QLatin1String("sub:"));
        QString name = s.mid(s.indexOf(u':') + 1);
        // What is left is the bare name: "group:3@50" gives "3", and "group:3^" gives "3" once the
        // "^" is cut. Without "@" the search gives -1 and left keeps the whole text.
        name = name.left(name.indexOf(u'@'));
        if (name.endsWith(u'^'))
            name.chop(1);
        const auto list = isSub ? m_doc.subs() : m_doc.groups();
        // An empty name passes, because it stands for the current group or sub further on.
        if (!name.isEmpty() && list && !list->cueForDescriptionString(name)) {
            reportRefusedCommand(QStringLiteral("%1 %2 does not exist.").arg(entryKind(m_doc, list), name));
            setNextCueCommandMode(false);
            return;
        }
    }
    if (s.startsWith(QLatin1String("group:"))) {
        const QString r = s.mid(6);
        // "@Frame" and "@select" are tested before the plain "@", which would match them too and
        // try to read the word as a level.
        if (cl.contains(QLatin1String("@Frame"))) {
            doGroupFrameCommandString(r);
        } else if (cl.contains(QLatin1String("@select")) || cl.endsWith(u'@')) {
            selectGroupFromCommandString(r);
            // Selecting has just stored "group: n" as the last command; this replaces it with the
            // channels the group highlighted.
            setLastCommand(setup->highlightedChannelsString());
        } else if (cl.contains(u'@')) {
            doGroupSubAtCommandStringOptions(r, 1);
        } else if (m_doc.liveMode()) {
            // A group typed without a level selects its channels in live, but in blind it switches
            // the display to the groups and goes to that group.
            selectGroupFromCommandString(r + QStringLiteral("@select"));
        } else if (m_playback) {
            m_doc.setDisplayMode(1);
            m_playback->goToCue(r);
        }
    } else if (s.startsWith(QLatin1String("sub:"))) {
        const QString r = s.mid(4);
        if (cl.contains(QLatin1String("set"))) {
            doSetChannelsInSubWithCommandLine(cl);
        } else if (cl.contains(QLatin1String("@Frame"))) {
            setHilitesForGroupSubCommandStringHiliteSub(cl, true);
            doFrameCommandString(after(cl, "Frame"));
        } else if (cl.contains(QLatin1String("@select"))) {
            setHilitesForGroupSubCommandStringHiliteSub(cl, true);
            setLastCommand(setup->highlightedChannelsString());
        } else if (cl.contains(u'@')) {
            doGroupSubAtCommandStringOptions(r, 3);
        } else if (m_playback) {
            // Unlike a group, a sub typed without a level goes to the sub display in live as well
            // as in blind.
            m_doc.setDisplayMode(2);
            m_playback->goToCue(r);
        }
    } else if (s.startsWith(QLatin1String("Group:")) || s.startsWith(QLatin1String("Group!:"))) {
        // The capital form includes the group in the cue. "Group:" passes 4 and may ask; "Group!:"
        // passes 12, which is 4 + 8, and does not ask. Without "@" the level is taken as 100.
        const bool direct = s.startsWith(QLatin1String("Group!:"));
        const QString r = s.mid(direct ? 7 : 6);
        if (cl.contains(QLatin1String("@Frame")))
            doGroupFrameCommandString(r);
        else if (cl.contains(QLatin1String("@select")))
            selectGroupFromCommandString(r);
        else
            doGroupSubAtCommandStringOptions(cl.contains(u'@') ? r : r + QStringLiteral("@100"), direct ? 12 : 4);
    } else {
        return;
    }
    setNextCueCommandMode(false);
}

// Of the option bits, 2 selects subs instead of groups, 4 includes the group in the cue, and 8
// does so without a question. A trailing "^" in the text has the same effect as 4, so "3@50^"
// includes group 3 at 50.
void QZCommandLineController::doGroupSubAtCommandStringOptions(const QString &input, int options)
{
    QString text = input;
    bool include = options & 4;
    if (text.endsWith(u'^')) {
        text.chop(1);
        include = true;
    }
    const bool sub = options & 2;
    const qsizetype at = text.indexOf(u'@');
    const QString name = at < 0 ? text : text.left(at);
    const QString levelText = at < 0 ? QString() : text.mid(at + 1);
    const auto list = sub ? m_doc.subs() : m_doc.groups();
    // An empty name falls back to the current sub or group, which is how a text starting with "@"
    // reaches an entry.
    const auto entry = name.isEmpty() ? (sub ? m_doc.currentQZSub() : m_doc.currentQZGroup())
                                      : list->cueForDescriptionString(name);
    if (!entry)
        return;
    // A quoted level is a defined value and goes its own way. An opening quote without its closing
    // one is taken as unfinished, and nothing happens.
    if (levelText.startsWith(u'\'')) {
        if (levelText.endsWith(u'\'') && levelText.size() > 1)
            doDefinedValueCommandString(levelText);
        return;
    }
    const float level = levelText == QLatin1String("++")   ? kBumpUpMarker
                        : levelText == QLatin1String("--") ? kBumpDownMarker
                                                           : float(percentFromLevelString(levelText));
    if (std::isnan(level))
        return;
    if (sub) {
        auto *s = dynamic_cast<QZSub *>(entry.get());
        // An unchanged level returns early, so repeating a command does not send the same master
        // out again. Negative values, the bump markers among them, stop here too.
        if (!s || level < 0 || s->masterLevel() == double(level))
            return;
        // The playback's setter tells the surfaces itself: once per change.
        if (m_playback) {
            m_playback->setSubMasterLevel(*s, level);
        } else {
            s->setMasterLevel(level);
            // Without a playback nobody else passes the change on, so the document is told
            // directly.
            m_doc.subChangedLevel(*s, level);
        }
        return;
    }
    // Including makes sense only while cues are displayed. In the group or sub display the request
    // falls through to the plain form, which sets the levels without storing a reference to the
    // group.
    const bool includeInCue = include && m_doc.displayMode() == 0;
    if (!includeInCue) {
        const auto cue = currentCueForCommand();
        if (!cue)
            return;
        // The two display calls stand on either side of the edit, so the display is refreshed both
        // when the change is undone and when it is done again.
        m_editor.updateDisplayForUndo();
        m_editor.editCueChannelsUndoably(cue, [&](QZCue &c) {
            c.setLevelsFromCueSubindexLevelHtp(*entry, m_doc.currentSubindex(), level, false);
        });
        m_editor.updateDisplayNowForRedo();
        // The level is remembered for switching groups later. The setter keeps values above 0 and
        // up to 100, so going to 0 or bumping leaves the earlier level in place.
        setLastLevel(level);
        setLastCommand(QStringLiteral("group: %1").arg(name));
        return;
    }
    if (name.isEmpty())
        return;
    const auto cue = m_doc.liveMode() ? m_doc.liveCue()->currentCue() : m_doc.currentQZCueForCuesheet();
    auto *groups = dynamic_cast<QZGroupList *>(m_doc.groups().get());
    if (!cue || !groups)
        return;
    // The question is for live alone, and flag 8 skips it. Declining leaves the cue and its
    // presets untouched, as nothing has been written yet.
    if (m_doc.liveMode() && !(options & 8)
        && !askToIncludeGroup(QStringLiteral("Include group %1 in cue %2?").arg(name, cue->numberString())))
        return;
    // Taken before the edit, because includePresetString changes the list that undo must bring
    // back.
    const QStringList oldPresets = cue->presets();
    m_editor.editCueChannelsUndoably(cue, [&](QZCue &c) {
        // At full, or without a level, the bare name is stored: "3@100" becomes "3", while "3@50"
        // is kept whole. Applying the presets right after brings the levels in line with the new
        // list.
        c.includePresetString(levelText.isEmpty() || level == 100 ? name : text);
        c.updateWithPresets(*groups);
    });
    // The preset list gets an undo step of its own beside that of the channel edit. The captured
    // shared pointer keeps the cue alive for as long as the undo entry exists.
    m_doc.undoManager().registerUndoWithTarget(cue.get(), [cue, oldPresets] { cue->setPresets(oldPresets); });
    setLastCommand(QStringLiteral("Group: %1").arg(name));
    m_editor.sendToOutput();
}

std::shared_ptr<QZCue> QZCommandLineController::selectGroupFromCommandString(const QString &text)
{
    const QString name = text.contains(u'@') ? text.left(text.indexOf(u'@')) : text;
    if (name.isEmpty())
        return nullptr;
    const auto group = m_doc.groups()->cueForDescriptionString(name);
    const auto cue = m_doc.currentCueForMode(m_doc.displayMode());
    // With no cue to highlight in, the group is still returned, because callers take the result as
    // "the group exists". The selection and the last command then stay as they were.
    if (!group || !cue)
        return group;
    // The old selection is cleared first, so the channels highlighted afterwards are the group's
    // alone and not added to what was there.
    m_doc.channelsSetup()->unhilightAllChannelTemplates();
    cue->setHighlightsForCueSubindexHtp(*group, 0, false);
    setLastCommand(QStringLiteral("group: %1").arg(name));
    channelsChanged();
    return group;
}

void QZCommandLineController::doGroupFrameCommandString(const QString &text)
{
    if (selectGroupFromCommandString(text))
        doFrameCommandString(after(text, "@Frame"));
}

void QZCommandLineController::doUpdateGroupCommandString(const QString &number)
{
    const auto group = m_doc.groups()->existingCueForNumberString(number);
    if (!group) {
        AlertPresenter::ask(QStringLiteral("Cannot Update:"), QStringLiteral("Group does not exist."),
                            {QStringLiteral("OK")});
        return;
    }
    const auto source = m_doc.currentCueForMode(m_doc.displayMode());
    // A group displayed as the current entry would be updated from itself, so that case is
    // skipped.
    if (source && source != group)
        m_editor.editCueChannelsUndoably(group, [&](QZCue &g) { g.updateLevelsFromCue(*source); });
}

void QZCommandLineController::doSetChannelsInSubWithCommandLine(const QString &text)
{
    // "sub:", a sub number, "set", a channel, "@" and a level.
    const QString t = removeTabsAndSpaces(text);
    const qsizetype set = t.indexOf(QLatin1String("set"));
    // The "@" is searched from "set" onwards. In "sub:2set15@50" set is 5 and at is 10, so the sub
    // is the text from 4 up to 5, "2", the channel is "15" and the level 50.
    const qsizetype at = t.indexOf(u'@', set);
    if (!t.startsWith(QLatin1String("sub:")) || set < 0 || at < 0)
        return;
    const auto sub = m_doc.subs()->existingCueForNumberString(t.mid(4, set - 4));
    const qint64 channel = integerValue(QStringView(t).mid(set + 3, at - set - 3));
    const double level = percentFromLevelString(t.mid(at + 1));
    if (!sub || std::isnan(level) || !m_editor.acceptsCueChannelSubindex(sub, channel, m_doc.currentSubindex()))
        return;
    m_editor.setCueChannelSubindexLevel(sub, channel, m_doc.currentSubindex(), float(level));
    // The edit changes the sub's stored levels; the playback's sub buffer has to be refreshed for
    // a running sub to show them.
    if (m_playback)
        m_playback->updateSubBuffer();
}

void QZCommandLineController::deltaLevelsSwapPanTiltUndoable(double delta, bool swap, bool undoable)
{
    QString text = m_text;
    const bool group = text.startsWith(QLatin1String("group:")) || text.startsWith(QLatin1String("Group:"));
    const bool sub = text.startsWith(QLatin1String("sub:"));
    if (!group && !sub) {
        m_editor.deltaLevelsOfHighlightedChannelsSwapPanTiltUndoable(delta, swap, undoable);
        return;
    }
    const qsizetype at = text.indexOf(u'@');
    // The first movement after a bare name just puts a level on the line and runs it; the delta is
    // not applied yet. A sub starts from its rounded master, so 49.6 gives "sub: 2@50" and the
    // light does not jump. A group starts from 0.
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
        // The new level is cut to a whole percent and held between 0 and 100: 50 with a delta of
        // 2.5 gives 52, and 99 with 5 gives 100.
        const double value = std::clamp(std::trunc(double(intValue(text.mid(at + 1))) + delta), 0.0, 100.0);
        text = text.left(at + 1) + QString::number(qint64(value));
    }
    setCommandFieldString(text);
    // The offsets 5 and 7 skip "sub: " and "group: " with their blank. Bit 4 is not passed even
    // for "Group:", so a wheel changes levels without including the group or asking about it.
    doGroupSubAtCommandStringOptions(text.mid(sub ? 5 : 7).trimmed(), (undoable ? 1 : 0) + (sub ? 2 : 0));
}

QString QZCommandLineController::switchGroupCommandString(bool next)
{
    // Six characters are skipped for "group:", so this expects the last command to be one the
    // group commands stored, such as "group: 3".
    const QString current = m_lastCommand.mid(6).trimmed();
    const QString adjacent = m_doc.adjacentGroupForGroupNext(current, next);
    if (adjacent.isEmpty())
        return QString();
    // The group being left goes to 0 before the text for its neighbour is returned. That text
    // carries the last kept level, so the next group comes in where this one was. Without a
    // neighbour the current group stays up.
    doGroupSubAtCommandStringOptions(current + QStringLiteral("@0"), 0);
    return QStringLiteral("group: %1@%2").arg(adjacent, QString::asprintf("%f", double(m_last_level)));
}

// ---- other commands ----

void QZCommandLineController::handleCommandCollectCommand(const QString &s)
{
    if (s.startsWith(QLatin1String("time:"))) {
        // Groups have no times, so in the group display the command is swallowed here and not
        // tried as another form.
        if (m_doc.displayMode() != 1)
            doTimeCommandString(s);
        return;
    }
    if (s.startsWith(QLatin1String("part:"))) {
        const qint64 n = integerValue(QStringView(s).mid(5));
        const auto cue = m_doc.liveMode() ? m_doc.liveCue()->currentCue() : m_doc.currentCueForMode(m_doc.displayMode());
        if (n < 1 || !cue)
            return;
        // Parts are typed from 1 but indexed from 0, the cue itself being index 0. With one
        // further part the cue has parts 1 and 2, so the question offers part 1 + 2 = 3, the next
        // one, even if a higher number was typed.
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
    // This branch claims a text containing "track" in the cue display even if none of the forms
    // fits; elsewhere such a text goes on to the test below.
    if (m_doc.displayMode() == 0 && keyword.contains(QLatin1String("track"))) {
        doTrackingFlagCommandString(keyword);
        return;
    }
    if (s.startsWith(QLatin1String("Display:"))) {
        const qint64 subindex = m_doc.subindexForSubindexString(s.mid(8));
        // An unknown name keeps the display on the subindex it had.
        if (subindex >= 0 && subindex != QZCue::kNotFound)
            m_doc.setCurrentSubindex(subindex);
    }
}

void QZCommandLineController::doTrackingFlagCommandString(const QString &keyword)
{
    struct Form
    {
        const char *keyword;
        bool blockFlag; // else the don't-track flag
        bool on;
    };
    // The last value is the state wanted for the flag, not whether tracking is on. "dotrack:"
    // therefore has false, because it clears the don't-track flag.
    static constexpr Form forms[] = {{"blocktracking:", true, true},
                                     {"don'tblocktracking:", true, false},
                                     {"dotrack:", false, false},
                                     {"don'ttrack:", false, true}};
    for (const Form &form : forms) {
        const QLatin1String word(form.keyword);
        if (!keyword.startsWith(word))
            continue;
        const QString number = keyword.mid(word.size());
        // Without a number the flag is set on the current cue, in live the one behind the stage. A
        // missing cue is reported only when it was named.
        const auto cue = !number.isEmpty() ? m_doc.currentCueList()->existingCueForNumberString(number)
                         : m_doc.liveMode() ? m_doc.liveCue()->currentCue()
                                            : m_doc.currentCueForMode(0);
        if (!cue) {
            if (!number.isEmpty())
                CTLog::reportStatusLevel(QStringLiteral("Cue %1 does not exist.").arg(number), StatusLevelNotice);
            return;
        }
        // The structure editor offers toggles, so the flag is compared with the wanted state
        // first. Typing the same command twice would otherwise undo it.
        if (form.blockFlag && cue->block() != form.on)
            m_structure.toggleBlockTrackingForCue(cue);
        else if (!form.blockFlag && cue->only() != form.on)
            m_structure.toggleDontTrackForCue(cue);
        return;
    }
}

void QZCommandLineController::handleDimmerCheckCommand(const QString &s)
{
    QZFadeBuffer *buffer = m_playback ? m_playback->fadeBuffer().get() : nullptr;
    // The profile, hotpatch and park forms all start with "dimmer:" as well, so they are tested
    // before the general dimmer check and return early. They leave the checked dimmer alone, which
    // is why the peers are not told about it.
    if (s.startsWith(QLatin1String("dimmer:")) && s.contains(QLatin1String("profile"))) {
        setLastCommand(QString());
        const qint64 dimmer = integerValue(QStringView(s).mid(7));
        const qint64 profile = integerValue(after(s, "profile"));
        // Both numbers are checked before the profile is narrowed to eight bits below; a larger
        // value would wrap round and select a different profile.
        if (dimmer < 1 || dimmer > kMaxAddress || profile < 0 || profile >= kProfileCount) {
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
        QZDimmerProfileManager::setHotpatchEnabled(intValue(after(s, "-hotpatch")) != 0);
        setLastCommand(QString());
        return;
    }
    if (s.startsWith(QLatin1String("dimmer:-park"))) {
        QZChannelsSetup::setParkEnabled(intValue(after(s, "-park")) != 0);
        setLastCommand(QString());
        return;
    }
    if (s.startsWith(QLatin1String("dimmer:"))) {
        const QString rest = s.mid(7);
        const qsizetype at = rest.indexOf(u'@');
        const qint64 dimmer = integerValue(at < 0 ? QStringView(rest) : QStringView(rest).left(at));
        // A text that is empty or starts with "@" carries no dimmer number, so the range test does
        // not apply and the buffer reads the text itself.
        if ((at != 0 && !rest.isEmpty() && (dimmer < 0 || dimmer > kMaxAddress))) {
            CTLog::reportStatusLevel(QStringLiteral("Dimmer %1 is outside 1-%2.").arg(dimmer).arg(kMaxAddress), StatusLevelNotice);
        } else if (buffer) {
            buffer->setDimmerCheckWithCommandString(rest);
            setLastCommand(QStringLiteral("dimmer:"));
        }
    } else {
        // The form with a channel in front: "12dimmer:2" checks the second address patched for
        // channel 12. The count typed starts at 1 and the list at 0. A channel with fewer
        // addresses than asked for changes nothing.
        const qsizetype d = s.indexOf(QLatin1String("dimmer:"));
        const qint64 channel = integerValue(QStringView(s).left(std::max<qsizetype>(d, 0)));
        const qint64 k = integerValue(QStringView(s).mid(d + 7));
        const auto subchannels = m_doc.channelsSetup()->allSubchannelsForNumberSubindex(channel, 0);
        if (d > 0 && channel >= 1 && k >= 1 && k <= subchannels.size() && buffer) {
            buffer->setDimmerToCheck(subchannels[k - 1]->address());
            setLastCommand(QStringLiteral("dimmer:"));
        }
    }
    if (QZFadeBufferManager *manager = QZFadeBufferManager::sharedFadeBufferManager())
        manager->outputLoopNeedsUpdate();
    if (m_feedback) {
        // What is sent is the dimmer the buffer really has under check now, not the one typed, so
        // after a refused number the peers still show the true state.
        const qint64 dimmer = buffer ? buffer->dimmerToCheck() : 0;
        m_feedback->dimmerCheckChanged(dimmer > 0 ? QString::number(dimmer) : QString());
    }
}

void QZCommandLineController::handlePatchCommand(const QString &s)
{
    // A locked patch drops the command here without a message.
    if (!s.startsWith(QLatin1String("patch:")) || m_doc.patchIsLocked())
        return;
    const auto setup = m_doc.channelsSetup();
    const QString body = s.mid(6);
    const qsizetype at = body.indexOf(u'@');
    if (at < 0)
        return;
    QString addressText = body.left(at);
    // With the address left out, as in "patch:@5", the dimmer under check is patched. That lets
    // the operator find a dimmer by checking it and then give it a channel.
    if (addressText.isEmpty() && m_playback && m_playback->fadeBuffer()->dimmerToCheck() > 0)
        addressText = QString::number(m_playback->fadeBuffer()->dimmerToCheck());
    const QString rest = body.mid(at + 1);
    if (addressText.isEmpty() || rest.isEmpty())
        return;
    // A second "@" separates an optional level from the channels: "patch:10@5@50" has address 10,
    // channel 5 and level "50".
    const qsizetype at2 = rest.indexOf(u'@');
    const QString channelText = at2 < 0 ? rest : rest.left(at2);
    const QString level = at2 < 0 ? QString() : rest.mid(at2 + 1);
    if (channelText.contains(u'.')) {
        CTLog::reportStatusLevel(QStringLiteral("Patch Command Error: Cannot directly patch subchannels."), StatusLevelNotice);
        return;
    }
    const auto channels = arrayElementsUsingAndOrThru(channelText, kMaxChannels);
    const auto addresses = arrayElementsUsingAndOrThru(addressText, kMaxAddress);
    if (!channels || !addresses)
        return;
    // An element is a channel with an optional part, so "5p2" gives channel 5 and part "2".
    // Without a "p" the search gives -1, left returns the whole text and the part is empty.
    auto channelOf = [](const QString &e) { return integerValue(e.left(e.indexOf(u'p'))); };
    auto partOf = [](const QString &e) { return e.contains(u'p') ? e.mid(e.indexOf(u'p') + 1) : QString(); };
    auto inRange = [](qint64 v, qint64 high) { return v >= 1 && v <= high; };
    // The patch is swapped whole for undo; the pass reads it under its lock.
    auto patch = setup->copy();
    // The work is done on a copy, so the setup in use stays untouched until the finished patch
    // replaces it. The references are built again after the changes, because addresses have moved
    // by then.
    patch->makeSubchannelRefs();
    bool changed = false;
    {
        // Zero on either side means removal: address 0 clears the addresses of the channels named,
        // and channel 0 in the next branch frees the addresses named. Entries out of range are
        // skipped.
        if (addresses->size() == 1 && addresses->front() == QLatin1String("0")) {
            for (const QString &e : *channels)
                if (inRange(channelOf(e), patch->numberOfChannels())) {
                    patch->clearAddressesForPart(channelOf(e), partOf(e));
                    changed = true;
                }
        } else if (channels->size() == 1 && channels->front() == QLatin1String("0")) {
            for (const QString &a : *addresses)
                if (const qint64 address = dmxAddressFromString(a); inRange(address, kMaxAddress)) {
                    patch->unpatchAddress(address);
                    changed = true;
                }
        } else if (channels->size() > 1 && addresses->size() == 1) {
            // Several channels are laid out one after the other from a single address. The running
            // address is what decides where each next channel starts.
            qint64 address = dmxAddressFromString(addresses->front());
            for (const QString &e : *channels) {
                if (!inRange(address, kMaxAddress) || !inRange(channelOf(e), patch->numberOfChannels()))
                    break;
                const QString part = partOf(e).isEmpty() ? QStringLiteral("1") : partOf(e);
                // The step is what the patch call returns, and at least 1. With 1 each time,
                // channels 1>3 from address 10 get 10, 11 and 12; a return of 3 for the first
                // channel puts the second at 13. The loop stops when the addresses run out, and
                // earlier channels stay patched.
                address += std::max<qint64>(1, patch->patchChannelPartToAddressLevel(channelOf(e), part, address, level));
                changed = true;
            }
        } else if (channels->size() == 1) {
            const qint64 channel = channelOf(channels->front());
            // One channel on several addresses gets consecutive parts starting from the one typed:
            // "5p2" on addresses 10 and 11 makes parts 2 and 3. An address out of range is skipped
            // and uses up no part number. With one address the part is passed as typed.
            qint64 part = std::max<qint64>(1, integerValue(partOf(channels->front())));
            if (inRange(channel, patch->numberOfChannels()))
                for (const QString &a : *addresses) {
                    const qint64 address = dmxAddressFromString(a);
                    if (!inRange(address, kMaxAddress))
                        continue;
                    const QString partText =
                        addresses->size() == 1 ? partOf(channels->front()) : QString::number(part++);
                    patch->patchChannelPartToAddressLevel(channel, partText, address, level);
                    changed = true;
                }
        }
    }
    // When nothing was in range, or several channels were given together with several addresses,
    // the copy is dropped and the command leaves no undo step.
    if (!changed)
        return;
    patch->makeSubchannelRefs();
    m_doc.setChannelsSetupWithUndo(patch);
    if (QZFadeBufferManager *manager = QZFadeBufferManager::sharedFadeBufferManager())
        manager->outputLoopNeedsUpdate();
    m_editor.sendToOutput();
}

void QZCommandLineController::handleFindCommand(const QString &s)
{
    if (s.size() > 5) {
        findInPatchTable(s.mid(5));
        return;
    }
    const QList<qint64> unused = m_doc.channelsSetup()->listOfUnusedAddresses();
    if (unused.isEmpty())
        return;
    const QString title =
        QStringLiteral("Unused addresses up to %1:").arg(QZStringUtilities::encodeUniverseNotation(unused.front()));
    QStringList entries;
    // The first element of the list is used as the upper limit in the title, so the entries start
    // at index 1. A list of one element therefore holds the limit alone, which is the "none found"
    // case below.
    for (qsizetype i = 1; i < unused.size(); ++i)
        entries.append(QZStringUtilities::encodeUniverseNotation(unused[i]));
    QString list = entries.join(QStringLiteral(", "));
    if (unused.size() == 1)
        list += QStringLiteral("No unused addresses found.");
    // Up to 300 elements go into one message. A longer list is reported as status lines instead,
    // with the alert call at the end bringing them to the operator.
    if (unused.size() < 301) {
        AlertPresenter::tell(title, list);
    } else {
        CTLog::reportStatusLevel(title, StatusLevelInformUserStatusOnlyError);
        CTLog::reportStatusLevel(list, StatusLevelProgressFailure);
        CTLog::alertUserIfNeeded();
    }
}

void QZCommandLineController::findInPatchTable(QString text)
{
    // The size test keeps a lone quote, which both starts and ends with the same character, from
    // being cut twice.
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        text = text.mid(1, text.size() - 2);
    if (!m_view)
        return;
    switch (m_view->patchTableOrder()) {
    case QZCommandLineView::PatchTableOrder::ByChannel: {
        // The next match after the selected row, so repeating the command walks on.
        const qint64 selected = m_view->patchTableSelectedRow();
        // With no row selected the search starts at 0. When nothing more is found, row -1 is
        // selected, so the next repeat starts from the top again.
        const qint64 row = m_doc.channelsSetup()->rowIndexForSearchStringStartIndex(text, selected < 0 ? 0 : selected + 1);
        m_view->selectPatchTableRow(row == QZChannelsSetup::kNotFound ? -1 : row);
        break;
    }
    case QZCommandLineView::PatchTableOrder::ByAddress:
        // In address order each row is one address, so address 1 is row 0. A text that is no valid
        // address leaves the selection alone.
        if (const qint64 address = dmxAddressFromString(text); address >= 1 && address <= kMaxAddress)
            m_view->selectPatchTableRow(address - 1);
        break;
    case QZCommandLineView::PatchTableOrder::None:
        break;
    }
}

void QZCommandLineController::handleGoToCueCommand(const QString &text)
{
    // Typed with the go-to key, this comes here without the cue state.
    if (const QString why = cueNumbersProblem(QStringLiteral("GoToCue:") + text); !why.isEmpty()) {
        // The prefix was put back in front of the text so that the check recognises this form and
        // applies the same rules as for a command that came through the cue state.
        reportRefusedCommand(why);
        return;
    }
    if (!m_playback)
        return;
    QString name = text;
    const qsizetype t = text.indexOf(QLatin1String("time:"));
    if (t >= 0) {
        name = text.left(t);
        // The time has to be in place before the GO below, which is what uses it. It is set before
        // the cue is looked up, so the failing branch has to take it back.
        m_playback->liveController().setLiveCueTime(QZCueTime::cueTimeWithString(text.mid(t + 5)));
        m_playback->liveController().setLiveCueTimeIsQuick(false);
    }
    if (m_doc.cues()->cueForDescriptionString(name)) {
        m_playback->goToCue(name);
        m_playback->liveController().go(QZLiveController::Source::CommandLine);
    } else {
        // The typed time is withdrawn, or it would be applied to the next GO of some other cue. It
        // is cleared only if this command set it.
        if (t >= 0)
            m_playback->liveController().setLiveCueTime(std::nullopt);
        if (!name.isEmpty())
            reportRefusedCommand(QStringLiteral("Cue %1 does not exist.").arg(name));
    }
}

} // namespace tessaline
