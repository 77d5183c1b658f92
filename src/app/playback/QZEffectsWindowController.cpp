#include "app/playback/QZEffectsWindowController.h"

#include "document/QZCueDocument.h"
#include "platform/CTNumberText.h"
#include "foundation/CTXMLObject.h"
#include "platform/CTUndoManager.h"
#include "platform/Pasteboard.h"

#include <QMimeData>
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"

namespace tessaline {

QZEffectsWindowController::QZEffectsWindowController(QZEffectList &list, CTUndoManager &undo)
    : m_list(list), m_undo(undo)
{
    m_list.setReloadHandler([this] { reload(); });
    m_list.setSliderHandler([this] {
        if (m_slider)
            m_slider();
    });
    if (m_list.numberOfEffects() > 0)
        m_current = m_list.effectAtIndex(0).get();
}

QZEffectsWindowController::~QZEffectsWindowController()
{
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
    if (m_reload)
        m_reload();
}

qint64 QZEffectsWindowController::currentIndex() const
{
    return m_list.indexOfEffect(m_current);
}

std::shared_ptr<QZEffect> QZEffectsWindowController::currentEffect() const
{
    return m_list.effectAtIndex(currentIndex());
}

void QZEffectsWindowController::selectEffectAtIndex(qint64 index)
{
    const auto effect = m_list.effectAtIndex(index);
    m_current = effect.get();
    reload();
    if (m_slider)
        m_slider();
}

void QZEffectsWindowController::insertEffect(const std::shared_ptr<QZEffect> &effect, qint64 index)
{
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
    effect->stopEffect();
    m_list.removeEffectAtIndex(index);
    reload();
}

void QZEffectsWindowController::addEffect()
{
    // The list makes the new effect; it is then taken out and put back through
    // the undoable insert.
    m_list.addNewPresetEffect();
    const qint64 index = m_list.numberOfEffects() - 1;
    const auto effect = m_list.effectAtIndex(index);
    if (!effect)
        return;
    m_list.removeEffectAtIndex(index);
    m_undo.setActionName(QStringLiteral("Add Effect"));
    insertEffect(effect, index);
}

void QZEffectsWindowController::deleteEffect()
{
    const qint64 index = currentIndex();
    if (index < 0)
        return;
    m_undo.setActionName(QStringLiteral("Delete Effect"));
    removeEffect(index);
}

void QZEffectsWindowController::renameEffectAtIndex(qint64 index, const QString &name)
{
    const auto effect = m_list.effectAtIndex(index);
    if (!effect || name.isEmpty() || name == effect->name())
        return;
    const QString old = effect->name();
    effect->setName(name);
    m_list.playback().document().effectNameChangedTo(old, name);
}

void QZEffectsWindowController::copyEffect() const
{
    const auto effect = currentEffect();
    if (!effect)
        return;
    const QString xml = effect->xmlobject()->xmlString();
    auto data = std::make_unique<QMimeData>();
    data->setData(QLatin1String(kPasteboardType), xml.toUtf8());
    data->setText(xml);
    Pasteboard::general()->setMimeData(std::move(data));
}

void QZEffectsWindowController::cutEffect()
{
    if (!currentEffect())
        return;
    copyEffect();
    m_undo.setActionName(QStringLiteral("Cut Effect"));
    removeEffect(currentIndex());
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
    const qint64 current = currentIndex();
    m_undo.setActionName(QStringLiteral("Paste Effect"));
    insertEffect(effect, current < 0 ? m_list.numberOfEffects() : current);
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
    if (const auto effect = currentEffect())
        effect->setMasterLevel(level);
}

void QZEffectsWindowController::addCueStep()
{
    if (const auto effect = currentEffect()) {
        effect->addNewPresetReference();
        reload();
    }
}

void QZEffectsWindowController::removeCueStepAtIndex(qint64 index)
{
    if (const auto effect = currentEffect()) {
        effect->removePresetReferenceAtIndex(index);
        reload();
    }
}

void QZEffectsWindowController::setCueStepAtIndex(qint64 index, double step)
{
    if (const auto effect = currentEffect())
        effect->setPresetReferenceAtIndex(step, index);
}

QString QZEffectsWindowController::rateText() const
{
    const auto effect = currentEffect();
    return effect ? stringWithFormat("%3.1f", effect->rate() * 100) : QString();
}

void QZEffectsWindowController::rateFieldChanged(const QString &text)
{
    if (const auto effect = currentEffect())
        effect->setRate(doubleValue(text) / 100);
    reload();
}

void QZEffectsWindowController::setOverrideTime(bool on)
{
    if (const auto effect = currentEffect())
        effect->setOverrideTime(on);
    reload();
}

} // namespace tessaline
