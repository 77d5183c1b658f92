#include "app/playback/QZEffectsWindowController.h"

#include "commandline/QZTrackingEditor.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "foundation/QZApplicationSupport.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexList.h"
#include "playback/QZChannelBasedEffect.h"
#include "playback/QZEffectSubchannel.h"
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

void QZEffectsWindowController::adoptLastEffect(const QString &actionName)
{
    // The list made the effect at its end; it is taken out and put back
    // through the undoable insert.
    const qint64 index = m_list.numberOfEffects() - 1;
    const auto effect = m_list.effectAtIndex(index);
    if (!effect)
        return;
    m_list.removeEffectAtIndex(index);
    m_undo.setActionName(actionName);
    insertEffect(effect, index);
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

void QZEffectsWindowController::editChannelSteps(const QString &actionName,
                                                 const std::function<void(QZChannelBasedEffect &)> &edit)
{
    if (!currentChannelEffect())
        return;
    editSteps(actionName, [&edit](QZEffect &effect) { edit(static_cast<QZChannelBasedEffect &>(effect)); });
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
    editSteps(QStringLiteral("Change Step"),
              [index, step](QZEffect &effect) { effect.setPresetReferenceAtIndex(step, index); });
}

void QZEffectsWindowController::offsetCueNumbers(double offset)
{
    if (currentChannelEffect() || offset == 0)
        return;
    editSteps(QStringLiteral("Offset Cue Numbers"), [offset](QZEffect &effect) { effect.offsetCueNumbers(offset); });
}

// ---- channel steps ----

std::shared_ptr<QZChannelBasedEffect> QZEffectsWindowController::currentChannelEffect() const
{
    return std::dynamic_pointer_cast<QZChannelBasedEffect>(currentEffect());
}

QZEffectChannel *QZEffectsWindowController::channelRow(qint64 row) const
{
    const auto effect = currentChannelEffect();
    return effect ? effect->effectChannelAtIndex(row) : nullptr;
}

QZEffectSubchannel *QZEffectsWindowController::subchannel(qint64 row, qint64 sub) const
{
    const QZEffectChannel *channel = channelRow(row);
    return channel ? channel->subchannelAtIndex(sub) : nullptr;
}

void QZEffectsWindowController::moveChannelStep(qint64 from, qint64 to)
{
    const auto effect = currentChannelEffect();
    if (!effect || from == to || from < 0 || to < 0 || from >= effect->steps() || to >= effect->steps())
        return;
    editChannelSteps(QStringLiteral("Move Step"),
                     [from, to](QZChannelBasedEffect &effect) { effect.moveStepAtIndexToIndex(from, to); });
}

void QZEffectsWindowController::addEffectChannel()
{
    editChannelSteps(QStringLiteral("Add Channel"), [](QZChannelBasedEffect &effect) { effect.addNewEffectChannel(); });
}

void QZEffectsWindowController::removeEffectChannel(qint64 row)
{
    if (!channelRow(row))
        return;
    editChannelSteps(QStringLiteral("Remove Channel"), [row](QZChannelBasedEffect &effect) {
        effect.removeEffectChannel(effect.effectChannelAtIndex(row));
    });
}

void QZEffectsWindowController::duplicateEffectChannel(qint64 row)
{
    if (!channelRow(row))
        return;
    editChannelSteps(QStringLiteral("Duplicate Channel"), [row](QZChannelBasedEffect &effect) {
        effect.duplicateEffectChannel(effect.effectChannelAtIndex(row));
    });
}

void QZEffectsWindowController::addEffectSubchannel(qint64 row)
{
    if (!channelRow(row))
        return;
    editChannelSteps(QStringLiteral("Add Parameter"), [row](QZChannelBasedEffect &effect) {
        effect.addEffectSubchannel(effect.effectChannelAtIndex(row));
    });
}

void QZEffectsWindowController::removeEffectSubchannel(qint64 row, qint64 sub)
{
    if (!subchannel(row, sub))
        return;
    editChannelSteps(QStringLiteral("Remove Parameter"), [row, sub](QZChannelBasedEffect &effect) {
        effect.removeEffectSubchannel(effect.effectChannelAtIndex(row)->subchannelAtIndex(sub));
    });
}

void QZEffectsWindowController::addStepFromHilitedChannels()
{
    const auto setup = m_list.playback().document().channelsSetup();
    if (!setup)
        return;
    QList<std::pair<qint64, qint64>> references;
    for (const auto &ref : setup->subindexChannelListForHighlighted()->references())
        references.append({ref->index(), ref->subindex()});
    if (references.isEmpty())
        return;
    editChannelSteps(QStringLiteral("Add Highlighted Channels"), [&references](QZChannelBasedEffect &effect) {
        effect.addEffectChannelsSubchannels(references);
    });
}

void QZEffectsWindowController::setRowChannelNumber(qint64 row, qint64 channel)
{
    const QZEffectChannel *target = channelRow(row);
    if (!target || channel < 1 || target->channel() == channel)
        return;
    editChannelSteps(QStringLiteral("Change Channel"), [row, channel](QZChannelBasedEffect &effect) {
        effect.setEffectChannelChannelNumber(effect.effectChannelAtIndex(row), channel);
    });
}

QString QZEffectsWindowController::subchannelTitle(qint64 row, qint64 sub) const
{
    const QZEffectSubchannel *target = subchannel(row, sub);
    return target ? m_list.playback().document().titleForSubindex(target->subchannel()) : QString();
}

void QZEffectsWindowController::setSubchannelTitle(qint64 row, qint64 sub, const QString &title)
{
    const QZEffectSubchannel *target = subchannel(row, sub);
    const qint64 subindex = m_list.playback().document().subindexForTitle(title);
    if (!target || subindex < 0 || subindex == target->subchannel())
        return;
    editChannelSteps(QStringLiteral("Change Parameter"), [row, sub, subindex](QZChannelBasedEffect &effect) {
        effect.effectChannelAtIndex(row)->subchannelAtIndex(sub)->setSubchannelAndUpdate(subindex);
    });
}

void QZEffectsWindowController::setLevelText(qint64 row, qint64 sub, qint64 step, const QString &text)
{
    const QZEffectSubchannel *target = subchannel(row, sub);
    const QString ident = QString::number(step);
    if (!target || !target->channelStepAtIndex(step) || target->stepValueForIdent(ident) == text.trimmed())
        return;
    editChannelSteps(QStringLiteral("Change Level"), [row, sub, ident, text](QZChannelBasedEffect &effect) {
        effect.effectChannelAtIndex(row)->subchannelAtIndex(sub)->replaceChannelStepForIdentWithValue(
            ident, text.trimmed());
    });
}

void QZEffectsWindowController::rotateSteps(qint64 row, bool reverse)
{
    if (!channelRow(row))
        return;
    editChannelSteps(QStringLiteral("Rotate Steps"), [row, reverse](QZChannelBasedEffect &effect) {
        QZEffectChannel *channel = effect.effectChannelAtIndex(row);
        reverse ? channel->revRotateSteps() : channel->rotateSteps();
        effect.generateCues();
    });
}

void QZEffectsWindowController::setBaseChannelNumber(qint64 channel)
{
    if (channel < 1)
        return;
    editChannelSteps(QStringLiteral("Set Base Channel"),
                     [channel](QZChannelBasedEffect &effect) { effect.setBaseChannelNumber(channel); });
}

bool QZEffectsWindowController::copyLevelsOfRowAtStep(qint64 row, qint64 step) const
{
    const auto effect = currentChannelEffect();
    const auto levels =
        effect ? effect->arrayOfLevelsFromEffectsChannelStepIndex(effect->effectChannelAtIndex(row), step) : std::nullopt;
    if (!levels)
        return false;
    QZTrackingEditor::setLevelsPasteboard(*levels);
    return true;
}

bool QZEffectsWindowController::pasteLevelsIntoRowAtStep(qint64 row, qint64 step)
{
    const QVariantList levels = QZTrackingEditor::levelsPasteboard();
    const auto effect = currentChannelEffect();
    if (!effect || !channelRow(row) || step < 0 || step >= effect->steps() || levels.isEmpty())
        return false;
    bool pasted = false;
    editChannelSteps(QStringLiteral("Paste Levels"), [&](QZChannelBasedEffect &effect) {
        pasted = effect.setLevelsInEffectChannelStep(levels, effect.effectChannelAtIndex(row), step);
    });
    return pasted;
}

QList<float> QZEffectsWindowController::convertStepsIntoCues(float first)
{
    const auto effect = currentChannelEffect();
    if (!effect)
        return {};
    const QList<float> numbers = effect->createCuesStartingWith(first);
    if (numbers.isEmpty())
        return numbers;
    QZCueDocument &doc = m_list.playback().document();
    doc.updateChangeCount(CTDocument::ChangeKind::Done);
    doc.saveTemporaryFile();
    // The cue-step effect that plays the new cues is added without undo, as
    // the cues themselves are.
    auto converted = QZEffect::effectWithOwnerTitle(&m_list, effect->name() + QStringLiteral("-converted"));
    QList<double> steps;
    for (float number : numbers)
        steps.append(double(number));
    converted->setPresetReferences(steps);
    m_list.insertEffectAtIndex(converted, m_list.numberOfEffects());
    reload();
    return numbers;
}

// ---- tap tempo ----

QString QZEffectsWindowController::tap(double seconds)
{
    constexpr int kTapsKept = 4;
    constexpr double kForgetAfter = 10.0;
    m_taps.append(seconds);
    while (m_taps.size() > kTapsKept)
        m_taps.removeFirst();
    if (m_taps.size() < 2)
        return {};
    const double mean = (m_taps.last() - m_taps.first()) / double(m_taps.size() - 1);
    if (mean >= kForgetAfter) {
        m_taps.clear();
        return {};
    }
    const auto effect = currentEffect();
    if (!effect)
        return {};
    setFollowon(effect, mean);
    return stringWithFormat("%3.2f", mean);
}

void QZEffectsWindowController::setEffectValue(const std::shared_ptr<QZEffect> &effect, const QString &actionName,
                                               const Getter &get, const Setter &set, double value)
{
    const double old = get(*effect);
    if (old == value)
        return;
    m_undo.registerUndoWithTarget(this, [this, effect, actionName, get, set, old] {
        setEffectValue(effect, actionName, get, set, old);
    });
    m_undo.setActionName(actionName);
    set(*effect, value);
    reload();
}

void QZEffectsWindowController::setFollowon(const std::shared_ptr<QZEffect> &effect, double followon)
{
    setEffectValue(
        effect, QStringLiteral("Change Follow Time"), [](const QZEffect &e) { return e.effectTime().followon(); },
        [](QZEffect &e, double value) {
            QZCueTime time = e.effectTime();
            time.setFollowon(value);
            e.setEffectTime(time);
            // A channel effect's steps carry the effect time.
            if (auto *channels = dynamic_cast<QZChannelBasedEffect *>(&e))
                channels->generateCues();
        },
        followon);
}

QString QZEffectsWindowController::followText() const
{
    const auto effect = currentEffect();
    if (!effect || effect->effectTime().followon() < 0)
        return {};
    return stringWithFormat("%3.2f", effect->effectTime().followon());
}

void QZEffectsWindowController::followonFieldChanged(const QString &text)
{
    if (const auto effect = currentEffect())
        setFollowon(effect, text.trimmed().isEmpty() ? -1.0 : doubleValue(text));
}

// ---- files ----

bool QZEffectsWindowController::importEffectFromPath(const QString &path)
{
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
        for (const QFileInfo &file : dir.entryInfoList(QDir::Files, QDir::Name))
            if (file.suffix().compare(QLatin1String(QZEffectList::kFileRoot), Qt::CaseInsensitive) == 0)
                files.append({prefix + file.completeBaseName(), file.absoluteFilePath()});
    };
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
        return kImportChoice;
    } else {
        return 0;
    }
    return 1;
}

QString QZEffectsWindowController::rateText() const
{
    const auto effect = currentEffect();
    return effect ? stringWithFormat("%3.1f", effect->rate() * 100) : QString();
}

void QZEffectsWindowController::rateFieldChanged(const QString &text)
{
    if (const auto effect = currentEffect())
        setEffectValue(
            effect, QStringLiteral("Change Rate"), [](const QZEffect &e) { return e.rate(); },
            [](QZEffect &e, double rate) { e.setRate(rate); }, doubleValue(text) / 100);
    reload();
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
    reload();
}

} // namespace tessaline
