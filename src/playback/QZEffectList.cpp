/*
 * Carries edits, playback and text commands to a show's effects. Membership edits build a changed
 * copy of the list and hand it to replaceEffects, which swaps it in under the live-state lock,
 * releases the old list outside it and has the sub buffer updated. During a rebuild
 * updateSubBufferCue merges the active effects in list order. EFX scripts are matched by their
 * opening text and sent to a handler that looks the effect up by name. Refresh requests raise a
 * flag and signal the wake, and refreshesArrived then calls the window's handlers.
 */
#include "playback/QZEffectList.h"

#include "document/QZCueDocument.h"
#include "document/QZShowFileLimits.h"
#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "platform/MainThreadWake.h"
#include "playback/ListItemFiles.h"
#include "playback/QZChannelBasedEffect.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffect.h"
#include "playback/QZFXBuffer.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace tessaline {

namespace {

const QString kEffectElement = QStringLiteral("effect");

// "name@value": both parts required.
bool splitAtSign(const QString &parameter, QString &name, QString &value)
{
    // The first sign splits, so "chase@40" gives chase and 40, while a later sign stays in the
    // value. The outputs are also written for "chase@", where the answer is false.
    const qsizetype at = parameter.indexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    name = parameter.left(at);
    value = parameter.mid(at + 1);
    return !name.isEmpty() && !value.isEmpty();
}

} // namespace

QZEffectList::QZEffectList(QZDocumentPlayback &playback)
    : m_playback(playback), m_wake(std::make_unique<MainThreadWake>([this] { refreshesArrived(); }))
{
    m_flatSubBuffer.reserveForPass();
}

QZEffectList::~QZEffectList()
{
    // Undo actions hold a raw pointer to this list and shared pointers to effects, so they go
    // first. The effects are then released in the body, while the wake still exists; left to
    // member destruction, the wake would go before them.
    m_playback.document().undoManager().removeAllActionsWithTarget(this);
    documentWillClose();
    replaceEffects({});
}

void QZEffectList::replaceEffects(Effects effects)
{
    {
        // Only the swap needs the lock; it leaves the old effects in the argument.
        std::lock_guard<std::recursive_mutex> live(m_playback.document().liveStateLock());
        std::swap(m_effects, effects);
    }
    // The effects that left go here, outside the lock: their FX buffers leave
    // the output loop, which waits for a pass that may hold them.
    effects.clear();
    m_playback.updateSubBuffer();
}

void QZEffectList::setEffects(Effects effects)
{
    replaceEffects(std::move(effects));
}

std::shared_ptr<QZEffect> QZEffectList::effectAtIndex(qint64 index) const
{
    return index >= 0 && index < numberOfEffects() ? m_effects[size_t(index)] : nullptr;
}

std::shared_ptr<QZEffect> QZEffectList::effectForName(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (const auto &effect : m_effects)
        if (effect->name() == name)
            return effect;
    return nullptr;
}

qint64 QZEffectList::indexOfEffect(const QZEffect *effect) const
{
    for (size_t i = 0; i < m_effects.size(); ++i)
        if (m_effects[i].get() == effect)
            return qint64(i);
    return -1;
}

void QZEffectList::addNewPresetEffect()
{
    insertEffectAtIndex(QZEffect::effectWithOwnerTitle(this, stringWithFormat("Effect %i", int(numberOfEffects() + 1))),
                        numberOfEffects());
}

void QZEffectList::addNewChannelEffect()
{
    auto effect = QZChannelBasedEffect::effectWithOwnerTitle(this, stringWithFormat("Effect %i", int(numberOfEffects() + 1)));
    // The row comes before the step, because a step adds its levels to the rows present. The
    // effect joins the list last, so the output thread meets it only when it is complete.
    effect->addNewEffectChannel();
    effect->addNewCueStep();
    insertEffectAtIndex(std::move(effect), numberOfEffects());
}

void QZEffectList::insertEffectAtIndex(std::shared_ptr<QZEffect> effect, qint64 index)
{
    if (!effect || index < 0 || index > numberOfEffects())
        return;
    // The copy shares the effect objects, so those that stay are not rebuilt and survive the
    // clearing of the old list.
    Effects effects = m_effects;
    effects.insert(effects.begin() + index, std::move(effect));
    replaceEffects(std::move(effects));
}

void QZEffectList::removeEffectAtIndex(qint64 index)
{
    if (index < 0 || index >= numberOfEffects())
        return;
    Effects effects = m_effects;
    effects.erase(effects.begin() + index);
    replaceEffects(std::move(effects));
}

void QZEffectList::moveEffectAtIndexToIndex(qint64 from, qint64 to)
{
    if (from < 0 || from >= numberOfEffects() || to < 0 || to > numberOfEffects())
        return;
    Effects effects = m_effects;
    auto effect = effects[size_t(from)];
    effects.erase(effects.begin() + from);
    // The target counts positions before the removal, so a move to the right loses one: with A, B,
    // C, moving 0 to 3 erases A and inserts it at 2, giving B, C, A. Moving 0 to 1 leaves the
    // order as it was.
    const qint64 at = to > from ? to - 1 : to;
    effects.insert(effects.begin() + at, std::move(effect));
    replaceEffects(std::move(effects));
}

void QZEffectList::offsetEffectAtIndexCueNumbers(qint64 index, double offset)
{
    if (const auto effect = effectAtIndex(index))
        effect->offsetCueNumbers(offset);
}

bool QZEffectList::setBaseChannelOfEffectAtIndexChannel(qint64 index, qint64 channel)
{
    auto *effect = dynamic_cast<QZChannelBasedEffect *>(effectAtIndex(index).get());
    if (!effect)
        return false;
    effect->setBaseChannelNumber(channel);
    return true;
}

namespace {

// Puts a channel effect's rows back, registering the rows it has now as the
// undo (so an undo of it redoes).
void restoreRowsOfEffect(QZEffectList &list, const std::shared_ptr<QZChannelBasedEffect> &effect,
                         const std::shared_ptr<const QZChannelBasedEffect::RowsState> &state)
{
    // The capture takes the present rows before the restore overwrites them. It holds the effect
    // by shared pointer, so the action still works on an effect that has since left the list.
    list.playback().document().undoManager().registerUndoWithTarget(
        &list, [&list, effect, now = effect->rowsState()] { restoreRowsOfEffect(list, effect, now); });
    effect->restoreRowsState(*state);
    list.reloadEffectsTable();
}

} // namespace

void QZEffectList::channelInsertedOrDeleted(qint64 number, bool inserted)
{
    bool changed = false;
    for (const auto &effect : m_effects) {
        const auto channels = std::dynamic_pointer_cast<QZChannelBasedEffect>(effect);
        if (!channels)
            continue;
        // Taken before the call, which may change the rows; the state is dropped when the call
        // reports no change.
        const auto before = channels->rowsState();
        if (!channels->channelInsertedOrDeleted(number, inserted))
            continue;
        m_playback.document().undoManager().registerUndoWithTarget(
            this, [this, channels, before] { restoreRowsOfEffect(*this, channels, before); });
        changed = true;
    }
    if (changed)
        reloadEffectsTable();
}

// ---- files ----

CTXMLObject::Ptr QZEffectList::xmlobject() const
{
    return xmlObjectOfItems(kElement, m_effects);
}

void QZEffectList::readFromXMLObject(const CTXMLObject *element)
{
    // The list is built aside and swapped in once, so the output thread sees either the old
    // effects or all the new ones. A null element leaves it empty and so clears the list.
    Effects effects;
    if (element)
        for (const auto &child : element->allChildrenWithIdent(kEffectElement))
            effects.push_back(QZEffect::effectWithOwnerXmlObject(this, *child));
    replaceEffects(std::move(effects));
}

bool QZEffectList::addEffectFromPath(const QString &path, QString *refused)
{
    const auto file = readListItemFile(path, kFileRoot, kEffectElement);
    if (!file.item)
        return false;
    // The limits are checked on the XML before an effect is made from it, so a refused file leaves
    // the list untouched.
    if (const QString problem = QZShowFileLimits::problemInEffectElement(*file.item); !problem.isNull()) {
        CTLog::reportStatusLevel(problem, StatusLevelError);
        if (refused)
            *refused = problem;
        return false;
    }
    insertEffectAtIndex(QZEffect::effectWithOwnerXmlObject(this, *file.item), numberOfEffects());
    return true;
}

bool QZEffectList::exportEffectAtIndexToPath(qint64 index, const QString &path) const
{
    const auto effect = effectAtIndex(index);
    if (!effect)
        return false;
    return writeListItemFile(path, kFileRoot, effect->xmlobject());
}

// ---- playback ----

void QZEffectList::updateSubBufferCue(QZCue &subbuffer, const QZCue *liveCue) const
{
    // The effects merge in order into a flat copy of the sub buffer, read
    // once and written back once; an effect that needs the cue's own merge
    // gets the sub buffer cue up to date and the flat copy is read again after.
    enum { Unread, Read, Unusable } flat = Unread;
    for (const auto &effect : m_effects) {
        QZFXBuffer &buffer = effect->fxBuffer();
        if (!buffer.active())
            continue;
        // Reading waits for the first active effect, so a pass without one makes no copy. Once the
        // cue proves unusable the state stays so, and each further active effect merges straight
        // into the cue.
        if (flat == Unread)
            flat = m_flatSubBuffer.readCue(subbuffer) ? Read : Unusable;
        if (flat == Read &&
            buffer.updateFlatSubBufferNitpModeNiMasterMode(m_flatSubBuffer, effect->nitpmode(),
                                                           effect->niMasterMode(), liveCue))
            continue;
        // Earlier merges exist only in the flat copy, so they are written back first; otherwise
        // this effect would merge into an outdated cue. Unread then makes the next active effect
        // take up the cue's new levels. Effects needing flat, cue, flat thus give read, write, cue
        // merge, read, write.
        if (flat == Read) {
            m_flatSubBuffer.writeToCue(subbuffer);
            flat = Unread;
        }
        effect->updateSubBufferCue(subbuffer, liveCue);
    }
    if (flat == Read)
        m_flatSubBuffer.writeToCue(subbuffer);
}

void QZEffectList::setupWithChannelsSetup(QZChannelsSetup *setup)
{
    // Each buffer reads its fades back in the layout its steps were made in:
    // both are laid out on the new patch together.
    for (const auto &effect : m_effects) {
        effect->setupWithChannelsSetup(setup);
        effect->stepCuesMayHaveChanged();
    }
}

void QZEffectList::stopAllEffects()
{
    // The loop runs over a copy, so a stop that ends up changing the list cannot invalidate the
    // iteration or release an effect in use.
    for (const auto &effect : Effects(m_effects))
        effect->stopEffect();
}

void QZEffectList::stepCuesMayHaveChanged()
{
    for (const auto &effect : Effects(m_effects))
        effect->stepCuesMayHaveChanged();
}

void QZEffectList::clearAllEffects()
{
    for (const auto &effect : Effects(m_effects))
        effect->clearEffect();
}

void QZEffectList::documentWillClose()
{
    for (const auto &effect : m_effects)
        effect->documentWillClose();
    // With the handlers gone, a refresh that is still pending finds nothing to call.
    m_reloadHandler = nullptr;
    m_sliderHandler = nullptr;
}

// ---- EFX commands ----

QString QZEffectList::executeEFXScript(const QString &script)
{
    // The refusal is cleared before the run and moved out after it, so one script's reason does
    // not become the answer to the next.
    m_refusal.clear();
    runEFXScript(script);
    return std::exchange(m_refusal, QString());
}

void QZEffectList::runEFXScript(const QString &script)
{
    struct Prefix
    {
        const char *text;
        void (QZEffectList::*handler)(const QString &);
    };
    if (script.startsWith(QLatin1String("EFXstart:"))) {
        executeEFXStart(script.mid(9));
        return;
    }
    if (script.compare(QLatin1String("EFXStop"), Qt::CaseInsensitive) == 0) {
        stopAllEffects();
        return;
    }
    if (script.compare(QLatin1String("EFXStopALL"), Qt::CaseInsensitive) == 0) {
        stopAllEffects();
        clearAllEffects();
        return;
    }
    // Each text includes its colon, so "EFX:" does not match "EFXstep:" and the order of the
    // entries does not matter. "EFXrate:chase@50" reaches its handler as "chase@50".
    static constexpr Prefix kPrefixes[] = {
        {"EFXstop:", &QZEffectList::executeEFXStop},       {"EFX:", &QZEffectList::executeEFXToggle},
        {"EFXstep:", &QZEffectList::executeEFXStep},       {"EFXclear:", &QZEffectList::executeEFXClear},
        {"EFXmaster:", &QZEffectList::executeEFXMaster},   {"EFXrate:", &QZEffectList::executeEFXRate},
        {"EFXsubmaster:", &QZEffectList::executeEFXSubmaster},
    };
    for (const Prefix &prefix : kPrefixes) {
        const QLatin1String text(prefix.text);
        if (script.startsWith(text)) {
            (this->*prefix.handler)(script.mid(text.size()));
            return;
        }
    }
}

std::shared_ptr<QZEffect> QZEffectList::namedEffect(const QString &name) const
{
    auto effect = effectForName(name);
    if (!effect) {
        m_refusal = QStringLiteral("No effect is named \u201c%1\u201d.").arg(name.left(200));
        CTLog::reportStatusLevel(m_refusal, StatusLevelNotice);
    }
    return effect;
}

void QZEffectList::executeEFXStart(const QString &name)
{
    const auto effect = namedEffect(name);
    // A running effect is left alone, so a repeated start does not restart it.
    if (!effect || effect->effectIsRunning())
        return;
    effect->startEffect();
    reloadEffectsTable();
}

void QZEffectList::executeEFXStop(const QString &parameter)
{
    if (parameter.isEmpty()) {
        stopAllEffects();
        return;
    }
    // This lookup leaves no refusal behind, so ALL can be tried next. An effect that is itself
    // named ALL comes first, and then only that one stops.
    if (const auto effect = effectForName(parameter)) {
        effect->stopEffect();
        reloadEffectsTable();
    } else if (parameter == QLatin1String("ALL")) {
        stopAllEffects();
        clearAllEffects();
    } else {
        namedEffect(parameter); // says that none has the name
    }
}

void QZEffectList::executeEFXToggle(const QString &name)
{
    const auto effect = namedEffect(name);
    if (!effect)
        return;
    if (effect->effectIsRunning())
        effect->stopEffect();
    else
        effect->startEffect();
    reloadEffectsTable();
}

void QZEffectList::executeEFXStep(const QString &name)
{
    if (const auto effect = namedEffect(name))
        effect->stepEffect();
}

void QZEffectList::executeEFXClear(const QString &name)
{
    if (const auto effect = namedEffect(name))
        effect->clearEffect();
}

void QZEffectList::executeEFXMaster(const QString &parameter)
{
    QString name, level;
    if (!splitAtSign(parameter, name, level))
        return;
    if (const auto effect = namedEffect(name)) {
        effect->setMasterLevel(floatValue(level));
        updateSliderIfNeeded();
    }
}

void QZEffectList::executeEFXRate(const QString &parameter)
{
    QString first, value;
    if (!splitAtSign(parameter, first, value))
        return;
    const double v = floatValue(value);
    const qsizetype question = first.indexOf(QLatin1Char('?'));
    QString name = first;
    double rate = v / 100.0;
    if (question >= 0) {
        // "name?low,high@value": value 0 gives low percent, 100 gives high.
        name = first.left(question);
        const QString range = first.mid(question + 1);
        const qsizetype comma = range.indexOf(QLatin1Char(','));
        const double low = floatValue(comma >= 0 ? range.left(comma) : range) / 100.0;
        const double high = comma >= 0 ? floatValue(range.mid(comma + 1)) / 100.0 : 0.0;
        // For "chase?50,150@25" low is 0.5 and high is 1.5, so the rate is 0.5 + 0.25 * 1.0 =
        // 0.75. Without a range, "chase@25" gives 0.25.
        rate = low + (v / 100.0) * (high - low);
    }
    if (const auto effect = namedEffect(name))
        effect->setRate(rate);
}

void QZEffectList::executeEFXSubmaster(const QString &parameter)
{
    QString name, levelText;
    if (!splitAtSign(parameter, name, levelText))
        return;
    const auto effect = namedEffect(name);
    if (!effect)
        return;
    const double level = floatValue(levelText);
    // The level drives the running state: 40 starts an idle effect, 0 stops a running one, and
    // otherwise the state stays. The master level is set in each case, after the start or stop.
    if (level != 0 && !effect->effectIsRunning()) {
        effect->startEffect();
        reloadEffectsTable();
    } else if (level == 0 && effect->effectIsRunning()) {
        effect->stopEffect();
        reloadEffectsTable();
    }
    effect->setMasterLevel(level);
    updateSliderIfNeeded();
}

// ---- refreshes ----

void QZEffectList::reloadEffectsTable()
{
    if (m_reloadHandler)
        m_reloadHandler();
}

void QZEffectList::reloadEffectsTableOnMainThread()
{
    // The exchange returns the old flag, so only the first request since the last refresh signals,
    // and a burst from the output thread becomes one reload.
    if (!m_reloadPending.exchange(true))
        m_wake->signal();
}

void QZEffectList::updateSliderIfNeeded()
{
    if (!m_sliderPending.exchange(true))
        m_wake->signal();
}

void QZEffectList::refreshesArrived()
{
    // The flag is lowered before the handler runs, so a request made meanwhile signals anew
    // instead of being lost.
    if (m_reloadPending.exchange(false))
        reloadEffectsTable();
    if (m_sliderPending.exchange(false) && m_sliderHandler)
        m_sliderHandler();
}

} // namespace tessaline
