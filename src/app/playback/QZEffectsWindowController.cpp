/*
 * Carries out the effects window's commands on the effect list and keeps track of which effect is
 * current. An undoable edit registers its inverse, changes the effect or list and ends in
 * reload(), which first forgets a current effect that has left the list and then tells the window.
 * Single values pass through setEffectValue, steps through editSteps and restoreSteps as whole
 * snapshots, and effects themselves through insertEffect and removeEffect, which undo each other.
 * The undo closures hold effects by shared pointer, so a removed effect lives on while an undo
 * step still needs it.
 */
#include "app/playback/QZEffectsWindowController.h"

#include "document/QZCueDocument.h"
#include "foundation/QZApplicationSupport.h"
#include "playback/QZChannelBasedEffect.h"
#include "platform/CTNumberText.h"
#include "foundation/CTXMLObject.h"
#include "platform/CTUndoManager.h"
#include "platform/Pasteboard.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"

namespace tessaline {

QZEffectsWindowController::QZEffectsWindowController(QZEffectList &list, CTUndoManager &undo)
    : m_list(list), m_undo(undo)
{
    // Both handlers capture this and stay with the list until the destructor takes them out.
    m_list.setReloadHandler([this] { reload(); });
    m_list.setSliderHandler([this] {
        if (m_slider)
            m_slider();
    });
    if (m_list.numberOfEffects() > 0)
        m_current = m_list.effectAtIndex(0).get();
    m_libraryFolder = QZApplicationSupport::appSupportPath() + QStringLiteral("/effects");
    m_userFolder = QZApplicationSupport::userSupportPath();
}

QZEffectsWindowController::~QZEffectsWindowController()
{
    // The list and the undo manager are only referenced and may outlive this object; a handler or
    // undo step left behind would call into freed memory.
    m_list.setReloadHandler(nullptr);
    m_list.setSliderHandler(nullptr);
    m_undo.removeAllActionsWithTarget(this);
}

void QZEffectsWindowController::setRefreshHandlers(std::function<void()> reload, std::function<void()> slider)
{
    m_reload = std::move(reload);
    m_slider = std::move(slider);
}

void QZEffectsWindowController::reload()
{
    // An effect that left the list (an undo, a reverted show) is no longer current.
    if (m_list.indexOfEffect(m_current) < 0)
        m_current = nullptr;
    // Runs after the check above, so the window finds no current effect rather than a removed one.
    if (m_reload)
        m_reload();
}

qint64 QZEffectsWindowController::currentIndex() const
{
    return m_list.indexOfEffect(m_current);
}

std::shared_ptr<QZEffect> QZEffectsWindowController::currentEffect() const
{
    // The raw m_current is only looked up, never dereferenced; the owning pointer comes from the
    // list. An effect no longer listed has index -1, and callers have to expect null.
    return m_list.effectAtIndex(currentIndex());
}

void QZEffectsWindowController::selectEffectAtIndex(qint64 index)
{
    const auto effect = m_list.effectAtIndex(index);
    if (effect.get() != m_current)
        m_taps.clear(); // taps count for the effect they were made on
    // An index without an effect gives null here, which leaves nothing selected.
    m_current = effect.get();
    reload();
    // The slider has a handler of its own, and the newly chosen effect brings its own master
    // level.
    if (m_slider)
        m_slider();
}

void QZEffectsWindowController::insertEffect(const std::shared_ptr<QZEffect> &effect, qint64 index)
{
    // The inverse names a position, not the effect. That holds because later edits have been
    // undone by the time it runs, so the effect is back at this index. Run as an undo,
    // removeEffect registers the insert again, which becomes the redo.
    m_undo.registerUndoWithTarget(this, [this, index] { removeEffect(index); });
    m_list.insertEffectAtIndex(effect, index);
    m_current = effect.get();
    reload();
}

void QZEffectsWindowController::removeEffect(qint64 index)
{
    const auto effect = m_list.effectAtIndex(index);
    if (!effect)
        return;
    m_undo.registerUndoWithTarget(this, [this, effect, index] { insertEffect(effect, index); });
    // The closure above keeps the object alive, so leaving the list does not end it by
    // destruction; it is stopped explicitly while still listed.
    effect->stopEffect();
    m_list.removeEffectAtIndex(index);
    reload();
}

// Call this only right after the list has appended an effect. It takes whatever is last, so after
// a failed add it would treat an older effect as the new one.
void QZEffectsWindowController::adoptLastEffect(const QString &actionName)
{
    // The list made the effect at its end; it is taken out and put back
    // through the undoable insert.
    const qint64 index = m_list.numberOfEffects() - 1;
    const auto effect = m_list.effectAtIndex(index);
    if (!effect)
        return;
    m_list.removeEffectAtIndex(index);
    insertEffect(effect, index);
    // Named once its step exists: before, the name would go to the step before.
    m_undo.setActionName(actionName);
}

void QZEffectsWindowController::addEffect()
{
    m_list.addNewPresetEffect();
    adoptLastEffect(QStringLiteral("Add Effect"));
}

void QZEffectsWindowController::addChannelEffect()
{
    m_list.addNewChannelEffect();
    adoptLastEffect(QStringLiteral("Add Effect"));
}

void QZEffectsWindowController::deleteEffect()
{
    const qint64 index = currentIndex();
    if (index < 0)
        return;
    // removeEffect sets no action name, which lets Delete and Cut each give their own.
    removeEffect(index);
    m_undo.setActionName(QStringLiteral("Delete Effect"));
}

bool QZEffectsWindowController::moveEffectAtIndexToIndex(qint64 from, qint64 to)
{
    const auto effect = m_list.effectAtIndex(from);
    // Dropped on itself or just below itself: it stays where it is.
    if (!effect || to < 0 || to > m_list.numberOfEffects() || to == from || to == from + 1)
        return false;
    // The target is a gap between rows, counted before the move: row 1 dropped at gap 4 ends up in
    // row 3, because taking it out shifts the rows below it up by one.
    const qint64 at = to > from ? to - 1 : to;
    // The way back needs a gap too. After moving 1 to gap 4 it is (3, 1); after moving 3 to gap 1
    // the effect sits in row 1 and has to go to gap 4 to land in row 3 again.
    m_undo.registerUndoWithTarget(this, [this, at, from] { moveEffectAtIndexToIndex(at, from > at ? from + 1 : from); });
    m_list.moveEffectAtIndexToIndex(from, to);
    m_undo.setActionName(QStringLiteral("Move Effect"));
    // The moved effect stays the chosen one, at its new row.
    m_current = effect.get();
    reload();
    return true;
}

void QZEffectsWindowController::renameEffectAtIndex(qint64 index, const QString &name)
{
    const auto effect = m_list.effectAtIndex(index);
    // Leaving early here keeps a rename that changes nothing from adding an undo step.
    if (!effect || name.isEmpty() || name == effect->name())
        return;
    renameEffect(effect, name);
    m_undo.setActionName(QStringLiteral("Rename Effect"));
}

void QZEffectsWindowController::renameEffect(const std::shared_ptr<QZEffect> &effect, const QString &name)
{
    // Read before setName, as both the undo step and the document need the old name. The closure
    // holds the effect rather than its index, and the document is told about the undo in the same
    // way as about the rename.
    const QString old = effect->name();
    m_undo.registerUndoWithTarget(this, [this, effect, old] { renameEffect(effect, old); });
    effect->setName(name);
    m_list.playback().document().effectNameChangedTo(old, name);
    reload();
}

void QZEffectsWindowController::copyEffect() const
{
    const auto effect = currentEffect();
    if (!effect)
        return;
    const QString xml = effect->xmlobject()->xmlString();
    auto data = std::make_unique<QMimeData>();
    // The same XML goes out twice: under the effect type, the only one pasteEffect accepts, and as
    // plain text.
    data->setData(QLatin1String(kPasteboardType), xml.toUtf8());
    data->setText(xml);
    Pasteboard::general()->setMimeData(std::move(data));
}

void QZEffectsWindowController::cutEffect()
{
    if (!currentEffect())
        return;
    // Copying has to come first, since after the removal there is no current effect left to copy.
    copyEffect();
    removeEffect(currentIndex());
    m_undo.setActionName(QStringLiteral("Cut Effect"));
}

bool QZEffectsWindowController::pasteEffect()
{
    const QMimeData *data = Pasteboard::general()->mimeData();
    if (!data || !data->hasFormat(QLatin1String(kPasteboardType)))
        return false;
    const auto root = CTXMLObject::rootWithData(data->data(QLatin1String(kPasteboardType)));
    if (!root)
        return false;
    auto effect = QZEffect::effectWithOwnerXmlObject(&m_list, *root);
    if (!effect)
        return false;
    // Commands and cue actions name an effect: the pasted one gets a name
    // of its own ("Chase-copy", then "Chase-copy-copy").
    QString name = effect->name();
    while (m_list.effectForName(name))
        name += QStringLiteral("-copy");
    effect->setName(name);
    // The pasted effect takes the current one's row and pushes that one down; with nothing current
    // it goes to the end.
    const qint64 current = currentIndex();
    insertEffect(effect, current < 0 ? m_list.numberOfEffects() : current);
    m_undo.setActionName(QStringLiteral("Paste Effect"));
    return true;
}

void QZEffectsWindowController::startEffect()
{
    if (const auto effect = currentEffect())
        effect->startEffect();
    reload();
}

void QZEffectsWindowController::stopEffect(bool all)
{
    const auto effect = currentEffect();
    // With no current effect, a plain stop stops all of them; clearEffect does nothing in that
    // case unless all is set.
    if (all || !effect)
        m_list.stopAllEffects();
    else
        effect->stopEffect();
    reload();
}

void QZEffectsWindowController::clearEffect(bool all)
{
    const auto effect = currentEffect();
    if (all)
        m_list.clearAllEffects();
    else if (effect)
        effect->clearEffect();
    reload();
}

void QZEffectsWindowController::stepEffect()
{
    if (const auto effect = currentEffect())
        effect->stepEffect();
}

void QZEffectsWindowController::masterLevelChanged(double level)
{
    // Set directly rather than through setEffectValue, so level changes leave no undo steps.
    if (const auto effect = currentEffect())
        effect->setMasterLevel(level);
}

// A snapshot of an effect's steps, with one half in use: rows for a channel effect, references for
// a cue-step effect. restoreSteps takes a null rows to mean the references count, even when that
// list is empty.
struct QZEffectsWindowController::StepsState
{
    QList<double> references;
    std::shared_ptr<const QZChannelBasedEffect::RowsState> rows;
};

QZEffectsWindowController::StepsState QZEffectsWindowController::stepsState(const QZEffect &effect)
{
    if (const auto *channels = dynamic_cast<const QZChannelBasedEffect *>(&effect))
        return {{}, channels->rowsState()};
    return {effect.presetReferences(), nullptr};
}

void QZEffectsWindowController::restoreSteps(const std::shared_ptr<QZEffect> &effect, const StepsState &state)
{
    // The steps as they are now are what a redo (or the next undo) puts back.
    const StepsState now = stepsState(*effect);
    m_undo.registerUndoWithTarget(this, [this, effect, now] { restoreSteps(effect, now); });
    if (state.rows) {
        if (auto *channels = dynamic_cast<QZChannelBasedEffect *>(effect.get()))
            channels->restoreRowsState(*state.rows);
    } else {
        effect->setPresetReferences(state.references);
    }
    reload();
}

// Takes the snapshot before running the change, and registers the undo without checking whether
// anything changed. Callers therefore filter out edits without effect first, or an empty undo step
// would remain. The undo stays with this effect even if another is selected later.
void QZEffectsWindowController::editSteps(const QString &actionName, const std::function<void(QZEffect &)> &edit)
{
    const auto effect = currentEffect();
    if (!effect)
        return;
    const StepsState before = stepsState(*effect);
    m_undo.registerUndoWithTarget(this, [this, effect, before] { restoreSteps(effect, before); });
    m_undo.setActionName(actionName);
    edit(*effect);
    reload();
}

void QZEffectsWindowController::addCueStep()
{
    editSteps(QStringLiteral("Add Step"), [](QZEffect &effect) {
        if (auto *channels = dynamic_cast<QZChannelBasedEffect *>(&effect))
            channels->addNewCueStep();
        else
            effect.addNewPresetReference();
    });
}

void QZEffectsWindowController::removeCueStepAtIndex(qint64 index)
{
    const auto effect = currentEffect();
    if (!effect)
        return;
    const auto channels = currentChannelEffect();
    // The two kinds count their steps differently. The range is checked here because editSteps
    // would register an undo step even for an index that removes nothing.
    const qint64 count = channels ? channels->steps() : effect->numberOfPresetReferences();
    if (index < 0 || index >= count)
        return;
    editSteps(QStringLiteral("Remove Step"), [index](QZEffect &effect) {
        if (auto *channels = dynamic_cast<QZChannelBasedEffect *>(&effect))
            channels->removeCueStepAtIndex(index);
        else
            effect.removePresetReferenceAtIndex(index);
    });
}

void QZEffectsWindowController::setCueStepAtIndex(qint64 index, double step)
{
    const auto effect = currentEffect();
    if (!effect || currentChannelEffect() || !effect->presetReferenceAtIndex(index)
        || *effect->presetReferenceAtIndex(index) == step)
        return;
    // The setter takes the number first and the index second, the reverse of this method.
    editSteps(QStringLiteral("Change Step"),
              [index, step](QZEffect &effect) { effect.setPresetReferenceAtIndex(step, index); });
}

void QZEffectsWindowController::offsetCueNumbers(double offset)
{
    // A missing effect is not tested here; editSteps returns for it before registering anything.
    if (currentChannelEffect() || offset == 0)
        return;
    editSteps(QStringLiteral("Offset Cue Numbers"), [offset](QZEffect &effect) { effect.offsetCueNumbers(offset); });
}

std::shared_ptr<QZChannelBasedEffect> QZEffectsWindowController::currentChannelEffect() const
{
    return std::dynamic_pointer_cast<QZChannelBasedEffect>(currentEffect());
}

// ---- tap tempo ----

QString QZEffectsWindowController::tap(double seconds)
{
    constexpr int kTapsKept = 4;
    constexpr double kForgetAfter = 10.0;
    m_taps.append(seconds);
    // Four taps make at most three intervals, so the tempo follows the latest taps.
    while (m_taps.size() > kTapsKept)
        m_taps.removeFirst();
    if (m_taps.size() < 2)
        return {};
    // The taps in between cancel out: taps at 0, 0.6, 1.0 and 1.5 give 1.5 / 3 = 0.5 seconds.
    // Times must come from one clock that does not run backwards.
    const double mean = (m_taps.last() - m_taps.first()) / double(m_taps.size() - 1);
    // Two taps 12 seconds apart average 12 and are both forgotten, so the next tap counts as a
    // first one.
    if (mean >= kForgetAfter) {
        m_taps.clear();
        return {};
    }
    const auto effect = currentEffect();
    if (!effect)
        return {};
    // This goes through the undoable path, so a tap that alters the mean is an undo step of its
    // own.
    setFollowon(effect, mean);
    return stringWithFormat("%3.2f", mean);
}

void QZEffectsWindowController::setEffectValue(const std::shared_ptr<QZEffect> &effect, const QString &actionName,
                                               const Getter &get, const Setter &set, double value)
{
    // An equal value returns without an undo step and without a reload; callers that need the
    // window refreshed regardless call reload() themselves.
    const double old = get(*effect);
    if (old == value)
        return;
    // Undoing calls this same method with the old value, and that call registers the redo. The
    // closure outlives the caller, so get and set must hold what they need by value.
    m_undo.registerUndoWithTarget(this, [this, effect, actionName, get, set, old] {
        setEffectValue(effect, actionName, get, set, old);
    });
    m_undo.setActionName(actionName);
    set(*effect, value);
    reload();
}

void QZEffectsWindowController::setFollowon(const std::shared_ptr<QZEffect> &effect, double followon)
{
    // setEffectTimeField works on the current effect, so a follow time meant for another effect is
    // dropped.
    if (effect == currentEffect())
        setEffectTimeField(Field::Follow, followon);
}

QString QZEffectsWindowController::followText() const
{
    return fieldText(Field::Follow);
}

void QZEffectsWindowController::followonFieldChanged(const QString &text)
{
    fieldChanged(Field::Follow, text);
}

// ---- files ----

bool QZEffectsWindowController::importEffectFromPath(const QString &path)
{
    // A failed import returns before adoptLastEffect, which would otherwise pick up the effect
    // that was last already.
    if (!QFileInfo::exists(path) || !m_list.addEffectFromPath(path))
        return false;
    adoptLastEffect(QStringLiteral("Import Effect"));
    return true;
}

bool QZEffectsWindowController::exportCurrentEffectToPath(const QString &path) const
{
    return m_list.exportEffectAtIndexToPath(currentIndex(), path);
}

void QZEffectsWindowController::setEffectFolders(const QString &library, const QString &user)
{
    m_libraryFolder = library;
    m_userFolder = user;
}

QList<std::pair<QString, QString>> QZEffectsWindowController::effectFiles() const
{
    QList<std::pair<QString, QString>> files;
    const auto add = [&files](const QString &folder, const QString &prefix) {
        const QDir dir(folder);
        // Subfolders are not searched. completeBaseName cuts at the last dot only, so a name such
        // as "Slow.Chase" keeps its first dot.
        for (const QFileInfo &file : dir.entryInfoList(QDir::Files, QDir::Name))
            if (file.suffix().compare(QLatin1String(QZEffectList::kFileRoot), Qt::CaseInsensitive) == 0)
                files.append({prefix + file.completeBaseName(), file.absoluteFilePath()});
    };
    // Library files come first, then the user's, marked with "~". Menu positions depend on this
    // order.
    add(m_libraryFolder, QString());
    add(m_userFolder, QStringLiteral("~"));
    return files;
}

QStringList QZEffectsWindowController::addEffectChoices() const
{
    QStringList choices{QStringLiteral("New Channel Effect"), QStringLiteral("New Preset Effect")};
    for (const auto &[title, path] : effectFiles())
        choices.append(title);
    choices.append(QStringLiteral("Import..."));
    return choices;
}

// The number is a position in addEffectChoices(). With three files, 0 and 1 make new effects, 2 to
// 4 import files[0] to files[2], and 5 is "Import...". Both methods read the folders afresh, so
// the positions agree as long as the folder contents do.
int QZEffectsWindowController::chooseAddEffect(int choice)
{
    const auto files = effectFiles();
    if (choice == 0) {
        addChannelEffect();
    } else if (choice == 1) {
        addEffect();
    } else if (choice >= 2 && choice - 2 < files.size()) {
        return importEffectFromPath(files[choice - 2].second) ? 1 : 0;
    } else if (choice == files.size() + 2) {
        // Nothing has been added at this point: no path is known, so the caller has to get one and
        // call importEffectFromPath.
        return kImportChoice;
    } else {
        return 0;
    }
    return 1;
}

QString QZEffectsWindowController::rateText() const
{
    return fieldText(Field::Rate);
}

void QZEffectsWindowController::rateFieldChanged(const QString &text)
{
    fieldChanged(Field::Rate, text);
}

void QZEffectsWindowController::setOverrideTime(bool on)
{
    // A channel effect's steps then take the effect time, or a time each.
    if (const auto effect = currentEffect())
        setEffectValue(
            effect, QStringLiteral("Change Override"), [](const QZEffect &e) { return e.overrideTime() ? 1.0 : 0.0; },
            [](QZEffect &e, double value) {
                if (auto *channels = dynamic_cast<QZChannelBasedEffect *>(&e))
                    channels->changeOverridePresetsTime(value != 0);
                else
                    e.setOverrideTime(value != 0);
            },
            on ? 1.0 : 0.0);
    // setEffectValue does not reload when the value is unchanged, nor is it reached without an
    // effect; this call refreshes the window in those cases too.
    reload();
}

// ---- flags ----

namespace {
// One row per flag: its title, which also ends up in the undo name ("Change Loop"), and the member
// functions that read and write it. The table is indexed by int(flag) and sized by kFlagCount, so
// a row left out would still compile, with null pointers at the end.
struct FlagAccess
{
    const char *title;
    bool (QZEffect::*get)() const;
    void (QZEffect::*set)(bool);
};
// In the order of QZEffectsWindowController::Flag; the override goes through
// setOverrideTime, which also looks after a channel effect's step times.
constexpr FlagAccess kFlags[QZEffectsWindowController::kFlagCount] = {
    {"Use Subs", &QZEffect::useSubs, &QZEffect::setUseSubs},
    {"Loop", &QZEffect::loop, &QZEffect::setLoop},
    {"Random", &QZEffect::random, &QZEffect::setRandom},
    {"Override Time", &QZEffect::overrideTime, &QZEffect::setOverrideTime},
    {"Manual Step", &QZEffect::manualStep, &QZEffect::setManualStep},
    {"Clear When Stopped", &QZEffect::clearOnComplete, &QZEffect::setClearOnComplete},
    {"Start at Master", &QZEffect::startAtMasterLevel, &QZEffect::setStartAtMasterLevel},
    {"Non-Intensity Pass Through", &QZEffect::nitpmode, &QZEffect::setNITPMode},
    {"Non-Intensity Master", &QZEffect::niMasterMode, &QZEffect::setNIMasterMode},
};
} // namespace

QString QZEffectsWindowController::flagTitle(Flag flag)
{
    return QLatin1String(kFlags[int(flag)].title);
}

bool QZEffectsWindowController::flag(Flag flag) const
{
    const auto effect = currentEffect();
    // The null test comes first; without an effect a flag reads as off.
    return effect && (effect.get()->*kFlags[int(flag)].get)();
}

void QZEffectsWindowController::setFlag(Flag flag, bool on)
{
    if (flag == Flag::Override) {
        setOverrideTime(on);
        return;
    }
    const auto effect = currentEffect();
    if (!effect)
        return;
    const FlagAccess access = kFlags[int(flag)];
    // The flag travels as 1.0 or 0.0 so that it can share the undo path of the numeric values.
    setEffectValue(
        effect, QStringLiteral("Change ") + QLatin1String(access.title),
        [access](const QZEffect &e) { return (e.*access.get)() ? 1.0 : 0.0; },
        [access](QZEffect &e, double value) { (e.*access.set)(value != 0); }, on ? 1.0 : 0.0);
}

// ---- time fields ----

std::optional<QZCueTime> QZEffectsWindowController::stepTime(qint64 step) const
{
    // No value means the step has no time of its own, and callers then fall back to the effect's
    // time. The range and shouldUseStepTimes() are checked before stepTimes() is dereferenced.
    const auto channels = currentChannelEffect();
    if (!channels || step < 0 || step >= channels->steps() || !channels->shouldUseStepTimes())
        return std::nullopt;
    return (*channels->stepTimes())[step];
}

QString QZEffectsWindowController::fieldText(Field field, qint64 step) const
{
    const auto effect = currentEffect();
    if (!effect)
        return {};
    const QZCueTime time = stepTime(step).value_or(effect->effectTime());
    switch (field) {
    case Field::Up:
        return time.upString();
    case Field::Down:
        return time.downString();
    case Field::Follow:
        // A negative follow time stands for none and shows as blank; fieldChanged turns a blank
        // back into -1, so the two must stay in step.
        return time.followon() < 0 ? QString() : stringWithFormat("%3.2f", time.followon());
    case Field::In:
        return QZCueTime::cueFormattedTime(effect->inTime());
    case Field::Out:
        return QZCueTime::cueFormattedTime(effect->outTime());
    case Field::Clear:
        return QZCueTime::cueFormattedTime(effect->clearTime());
    case Field::Duration:
        return effect->duration() <= 0 ? QString() : QZCueTime::cueFormattedTime(effect->duration());
    case Field::Rate:
        // The rate is a factor shown as a percentage: 1.5 reads "150.0", and typing 150 is divided
        // by 100 back to 1.5.
        return stringWithFormat("%3.1f", effect->rate() * 100);
    }
    return {};
}

void QZEffectsWindowController::fieldChanged(Field field, const QString &text, qint64 step)
{
    if (!currentEffect())
        return;
    double value = 0;
    switch (field) {
    case Field::Up:
    case Field::Down:
        value = QZCueTime::secondsWithRequiredTimeString(QZCueTime::requiredTimeStringValueOfField(text.trimmed()));
        break;
    case Field::Follow:
        value = text.trimmed().isEmpty() ? -1.0 : doubleValue(text);
        break;
    case Field::In:
    case Field::Out:
    case Field::Clear:
    case Field::Duration:
        value = QZCueTime::secondsWithTimeString(QZCueTime::timeStringValueOfField(text.trimmed()));
        break;
    case Field::Rate:
        value = doubleValue(text) / 100;
        break;
    }
    // Only these three can belong to a single step; the others are values of the whole effect, and
    // step is ignored for them.
    const bool perStep = field == Field::Up || field == Field::Down || field == Field::Follow;
    if (perStep && stepTime(step))
        setStepTimeField(field, step, value);
    else
        setEffectTimeField(field, value);
    // Needed even if the value came out the same, so that the window can replace the typed text
    // with the formatted one.
    reload();
}

namespace {
// Anything other than Up or Down is taken as Follow, here and in timePart, so pass just those
// three fields.
void setTimePart(QZCueTime &time, QZEffectsWindowController::Field field, double seconds)
{
    using Field = QZEffectsWindowController::Field;
    if (field == Field::Up)
        time.setUp(seconds);
    else if (field == Field::Down)
        time.setDown(seconds);
    else
        time.setFollowon(seconds);
}

double timePart(const QZCueTime &time, QZEffectsWindowController::Field field)
{
    using Field = QZEffectsWindowController::Field;
    return field == Field::Up ? time.up() : field == Field::Down ? time.down() : time.followon();
}

// The fields that are one value of the effect itself, in Field's order from In on.
struct ValueAccess
{
    double (QZEffect::*get)() const;
    void (QZEffect::*set)(double);
};

// Indexed by distance from Field::In: Out is entry 1 and Rate entry 4. A field added to the enum
// needs its row at the same place here and in kNames.
constexpr ValueAccess kValues[] = {
    {&QZEffect::inTime, &QZEffect::setInTime},       {&QZEffect::outTime, &QZEffect::setOutTime},
    {&QZEffect::clearTime, &QZEffect::setClearTime}, {&QZEffect::duration, &QZEffect::setDuration},
    {&QZEffect::rate, &QZEffect::setRate},
};
} // namespace

void QZEffectsWindowController::setEffectTimeField(Field field, double seconds)
{
    const auto effect = currentEffect();
    if (!effect)
        return;
    static const QString kNames[] = {QStringLiteral("Change Up Time"),    QStringLiteral("Change Down Time"),
                                     QStringLiteral("Change Follow Time"), QStringLiteral("Change In Time"),
                                     QStringLiteral("Change Out Time"),   QStringLiteral("Change Clear Time"),
                                     QStringLiteral("Change Duration"),   QStringLiteral("Change Rate")};
    Getter get;
    Setter set;
    switch (field) {
    case Field::Up:
    case Field::Down:
    case Field::Follow:
        get = [field](const QZEffect &e) { return timePart(e.effectTime(), field); };
        set = [field](QZEffect &e, double value) {
            // The time is read, changed in one part and written back whole, so the other parts
            // keep the values they have at that moment, also when an undo runs this.
            QZCueTime time = e.effectTime();
            setTimePart(time, field, value);
            e.setEffectTime(time);
            // A channel effect's steps carry the effect time.
            if (auto *channels = dynamic_cast<QZChannelBasedEffect *>(&e))
                channels->generateCues();
        };
        break;
    case Field::In:
    case Field::Out:
    case Field::Clear:
    case Field::Duration:
    case Field::Rate: {
        const ValueAccess access = kValues[int(field) - int(Field::In)];
        get = [access](const QZEffect &e) { return (e.*access.get)(); };
        set = [access](QZEffect &e, double value) { (e.*access.set)(value); };
        break;
    }
    }
    setEffectValue(effect, kNames[int(field)], get, set, seconds);
}

void QZEffectsWindowController::setStepTimeField(Field field, qint64 step, double seconds)
{
    const auto time = stepTime(step);
    // An unchanged time stops here, since editSteps would register an undo step for it.
    if (!time || timePart(*time, field) == seconds)
        return;
    // Three names are enough because Up, Down and Follow come first in Field and index the list
    // directly.
    static const QString kNames[] = {QStringLiteral("Change Step Up Time"), QStringLiteral("Change Step Down Time"),
                                     QStringLiteral("Change Step Follow Time")};
    editSteps(kNames[int(field)], [field, step, seconds](QZEffect &e) {
        // The unchecked cast holds because stepTime gave a value, which it does for a channel
        // effect alone, and editSteps passes that same current effect.
        auto &channels = static_cast<QZChannelBasedEffect &>(e);
        QList<QZCueTime> times = *channels.stepTimes();
        setTimePart(times[step], field, seconds);
        channels.setStepTimes(times);
    });
}

} // namespace tessaline
