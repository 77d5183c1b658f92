/*
 * Connects the show's fader list to its display, OSC, the undo manager and fader files. Changes go
 * to the list first, and faderNeedsDisplayAtIndex then sends the new state out and remembers it in
 * m_shown, which refreshChangedFaders compares with the list to find faders moved elsewhere.
 * Configuration edits are undone by inverse calls, while an import swaps the list's whole XML and
 * keeps the former XML for undo. The undo closures capture the controller, so its destructor has
 * to remove them.
 */
#include "app/playback/QZFadersController.h"

#include "app/QZLiveServices.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "foundation/CTXMLObject.h"
#include "foundation/QZApplicationSupport.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFader.h"
#include "playback/QZFaderList.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZMIDIMessage.h"
#include "remote/QZMIDIPostQueue.h"
#include "remote/QZMSCSender.h"
#include "remote/QZOSCSenderInterface.h"

#include <QDir>

namespace tessaline {

namespace {
constexpr const char *kFaderElement = "qzfader";
constexpr const char *kFileExtension = "qzfaders";
constexpr quint64 kAlertLevel = 50;

// Why a fader element of an imported file cannot be taken, or a null text.
QString refusalOfFader(const CTXMLObject &fader)
{
    // A missing child reads as 0, which passes each of the integer checks below, so an element may
    // leave settings out.
    const auto integer = [&](const char *name) {
        const auto child = fader.oneChildWithIdent(QLatin1String(name));
        return child ? child->integerData() : 0;
    };
    const qint64 channel = integer("midi-channel");
    if (channel < 0 || channel > 16)
        return QStringLiteral("MIDI channel %1").arg(channel);
    for (const char *name : {"midi-level-ctrl", "midi-next-ctrl", "midi-prev-ctrl"}) {
        const qint64 control = integer(name);
        if (control < 0 || control > 127)
            return QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(control);
    }
    for (const char *name : {"midi-level-type", "midi-next-type", "midi-prev-type"}) {
        const qint64 type = integer(name);
        if (type != 0 && type != QZFader::kControlChange && type != QZFader::kPitchBend)
            return QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(type);
    }
    const auto subs = fader.oneChildWithIdent(QStringLiteral("subs"));
    const qint64 presets = subs ? subs->allChildrenWithIdent(QStringLiteral("s")).size() : 0;
    const qint64 current = integer("current");
    // With three presets, index 2 passes and 3 is refused. An element without presets has no count
    // of its own to compare with, since the import gives it the presets of the fader it replaces.
    if (current < 0 || (presets > 0 && current >= presets))
        return QStringLiteral("current preset %1").arg(current);
    if (const auto level = fader.oneChildWithIdent(QStringLiteral("level"))) {
        const double value = level->cgfloatData();
        // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
        if (!(value >= 0 && value <= 100))
            return QStringLiteral("level %1").arg(level->data());
    }
    return QString();
}
} // namespace

// Both observers call back into this object: incoming MIDI data leads to a comparison with what
// was last shown, a changed MIDI output to a full resend.
QZFadersController::QZFadersController(QZDocumentPlayback &playback, QZMIDIActions *midiActions)
    : m_playback(playback), m_midiActions(midiActions)
{
    QZMIDIPostQueue::observeMessages(this, QZMIDIPostQueue::kDataReceived,
                                     [this](const QZMIDIMessage &message) { midiMessageReceived(message); });
    // A new MIDI output takes the faders' levels (a surface's motor faders).
    CTNotificationCenter::defaultCenter().addObserver(this, QLatin1String(QZLiveServices::kMIDIOutChanged), nullptr,
                                                      [this](const CTNotification &) {
                                                          // Without a sender there is no output to take the
                                                          // levels, so nothing is synchronised or redrawn.
                                                          if (!QZMSCSender::sharedMSCSender())
                                                              return;
                                                          faderList().synchToSubLevels();
                                                          allNeedDisplay();
                                                      });
}

// The document's undo manager can still hold closures that capture this controller; an undo run
// after its destruction would call into a dead object if they stayed.
QZFadersController::~QZFadersController()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
    m_playback.document().undoManager().removeAllActionsWithTarget(this);
}

// Forgetting what was shown makes each fader count as changed at the next refresh, because a new
// view has drawn nothing yet. A null view detaches the display; OSC output does not depend on it.
void QZFadersController::setView(QZFadersDisplay *view)
{
    m_view = view;
    m_shown.fill(std::nullopt);
    if (m_view)
        allNeedDisplay();
}

QZFaderList &QZFadersController::faderList() const
{
    return m_playback.faderList();
}

// The one place that sends a fader's state out, to the view and to OSC. An index without a fader
// is shown with level 0 and no buttons, and an index outside the sliders is ignored.
void QZFadersController::faderNeedsDisplayAtIndex(qint64 index)
{
    if (index < 0 || index >= kNumberOfSliders)
        return;
    QZFaderList &list = faderList();
    Shown shown{list.faderAtIndex(index) ? list.faderAtIndex(index)->level() : 0, list.labelForFaderAtIndex(index),
                list.faderAtIndex(index) && list.faderAtIndex(index)->changePossible()};
    if (m_view)
        m_view->showFaderAtIndex(index, shown.level, shown.label, shown.buttons);
    // OSC counts faders from 1, so index 0 goes out as fader 1.
    if (list.oscEnabled()) {
        QZOSCSenderInterface::faderChangedLabel(index + 1, shown.label);
        QZOSCSenderInterface::faderChangedLevel(index + 1, float(shown.level));
        ++m_oscEchoes;
    }
    // Stored after the sends because the move empties the local label.
    m_shown[size_t(index)] = std::move(shown);
}

void QZFadersController::allNeedDisplay()
{
    for (qint64 i = 0; i < kNumberOfSliders; ++i)
        faderNeedsDisplayAtIndex(i);
}

void QZFadersController::refreshChangedFaders()
{
    const QZFaderList &list = faderList();
    for (qint64 i = 0; i < kNumberOfSliders; ++i) {
        const QZFader *fader = list.faderAtIndex(i);
        const auto &shown = m_shown[size_t(i)];
        if (!shown || shown->level != (fader ? fader->level() : 0) || shown->label != list.labelForFaderAtIndex(i) ||
            shown->buttons != (fader && fader->changePossible()))
            faderNeedsDisplayAtIndex(i);
    }
}

// The list is changed first, since the display step reads the level back from it. That step also
// updates m_shown, so the next refresh does not send the same move again.
void QZFadersController::sliderChanged(qint64 index, double level)
{
    faderList().setLevelFaderIndex(level, index);
    faderNeedsDisplayAtIndex(index);
}

void QZFadersController::nextButton(qint64 index)
{
    faderList().nextForFaderIndex(index);
    faderNeedsDisplayAtIndex(index);
}

void QZFadersController::prevButton(qint64 index)
{
    faderList().prevForFaderIndex(index);
    faderNeedsDisplayAtIndex(index);
}

// Reads the folder anew at each call, sorted by name. The position in the result is what library
// menu tags count from, so building the menu and choosing from it both rely on this order. The
// suffix is matched without regard to case.
QStringList QZFadersController::libraryFiles()
{
    const QDir folder(QZApplicationSupport::appSupportPath() + QStringLiteral("/faders"));
    QStringList files;
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files, QDir::Name))
        if (info.suffix().compare(QLatin1String(kFileExtension), Qt::CaseInsensitive) == 0)
            files << info.absoluteFilePath();
    return files;
}

// Library files come first, tagged from kLibraryTag upwards (the third is kLibraryTag + 2); stored
// configurations use their plain index as tag. The two ranges stay apart only while there are
// fewer configurations than kLibraryTag.
QList<QZFadersController::MenuItem> QZFadersController::configurationItems() const
{
    QList<MenuItem> items;
    const QStringList library = libraryFiles();
    for (qsizetype i = 0; i < library.size(); ++i)
        items.append({QFileInfo(library[i]).completeBaseName(), kLibraryTag + i});
    const QZFaderList &list = faderList();
    for (qint64 i = 0; i < list.numberOfConfigurations(); ++i)
        items.append({list.nameOfConfigurationAtIndex(i), i});
    return items;
}

void QZFadersController::configurationItemSelected(qint64 tag)
{
    if (tag < kLibraryTag) {
        faderList().recallConfigurationAtIndex(tag);
    } else {
        const QStringList library = libraryFiles();
        // The folder is listed again here, so a tag past its present end imports nothing.
        if (tag - kLibraryTag < library.size())
            importFaderListFromFilePath(library[tag - kLibraryTag]);
    }
    allNeedDisplay();
}

// The list itself builds the configuration and appends it. It is then taken out and put back
// through insertConfiguration, which registers the undo: with two stored, the new one is at index
// 2, removed, and inserted at 2 again.
void QZFadersController::addConfiguration(const QString &name)
{
    faderList().addConfigurationWithName(name);
    const qint64 index = faderList().numberOfConfigurations() - 1;
    const auto configuration = faderList().configurationAtIndex(index);
    faderList().removeConfigurationAtIndex(index);
    m_playback.document().undoManager().setActionName(QStringLiteral("Save Configuration"));
    insertConfiguration(configuration, index);
}

// Inverse of removeConfigurationAtIndex: each registers the other, so undo and redo alternate
// between them. An index equal to the count is allowed and appends.
void QZFadersController::insertConfiguration(std::shared_ptr<QZFadersConfiguration> configuration, qint64 index)
{
    if (!configuration || index < 0 || index > faderList().numberOfConfigurations())
        return;
    m_playback.document().undoManager().registerUndoWithTarget(this, [this, index] { removeConfigurationAtIndex(index); });
    faderList().insertConfigurationAtIndex(std::move(configuration), index);
    configurationsChanged();
}

void QZFadersController::removeConfigurationAtIndex(qint64 index)
{
    const auto configuration = faderList().configurationAtIndex(index);
    if (!configuration)
        return;
    // The closure shares ownership of the configuration, which keeps it alive after the list drops
    // it, so undo puts back the same object at the same index.
    m_playback.document().undoManager().registerUndoWithTarget(
        this, [this, configuration, index] { insertConfiguration(configuration, index); });
    faderList().removeConfigurationAtIndex(index);
    configurationsChanged();
}

// A null old name means there is no such row. Undo calls this method with the old name, and that
// call registers the redo: after "A" becomes "B", undoing sets "A" and records "B".
void QZFadersController::renameConfigurationAtIndex(qint64 index, const QString &name)
{
    const QString old = nameOfConfigurationAtIndex(index);
    if (old.isNull() || name.isEmpty() || name == old)
        return;
    m_playback.document().undoManager().registerUndoWithTarget(
        this, [this, index, old] { renameConfigurationAtIndex(index, old); });
    faderList().setConfigurationAtIndexName(index, name);
    configurationsChanged();
}

qint64 QZFadersController::numberOfConfigurations() const
{
    return faderList().numberOfConfigurations();
}

QString QZFadersController::nameOfConfigurationAtIndex(qint64 index) const
{
    return faderList().nameOfConfigurationAtIndex(index);
}

void QZFadersController::configurationsChanged()
{
    if (m_configurationsChanged)
        m_configurationsChanged();
}

// Replaces the whole fader list by the given XML. The present state is saved as XML before the
// read overwrites it, and undo passes that text back to this method, which saves the state again
// for redo under the same action name.
void QZFadersController::restoreFaders(const QString &xml, const QString &actionName)
{
    const QString current = faderList().xmlobject()->xmlString();
    CTUndoManager &undo = m_playback.document().undoManager();
    undo.registerUndoWithTarget(this, [this, current, actionName] { restoreFaders(current, actionName); });
    undo.setActionName(actionName);
    const auto root = CTXMLObject::rootWithString(xml);
    faderList().readFromXMLObject(root.get());
    allNeedDisplay();
    configurationsChanged();
}

// Answers no value, with the show unchanged, when the file cannot be read or has another root
// element. Otherwise it answers the refused entries, an empty list when there were none. The
// file's XML is adjusted in memory first, and the faders are then replaced in one go by
// restoreFaders.
std::optional<QStringList> QZFadersController::importFaderListFromFilePath(const QString &path)
{
    const auto root = CTXMLObject::rootFromFilename(path);
    if (!root || root->ident() != QLatin1String(QZFaderList::kElement))
        return std::nullopt;
    QStringList refused;
    if (const auto faders = root->oneChildWithIdent(QStringLiteral("faders"))) {
        // A refused fader leaves the show's fader at its place; a fader
        // without presets keeps the presets of the fader it replaces.
        QList<CTXMLObject::Ptr> kept;
        qint64 index = 0;
        for (const auto &fader : faders->allChildrenWithIdent(QLatin1String(kFaderElement))) {
            // The lookup uses the index from 0 and the increment leaves it counting from 1 for the
            // message, so the first entry looks up fader 0 and is reported as "fader 1".
            const QZFader *old = faderList().faderAtIndex(index++);
            const QString why = refusalOfFader(*fader);
            if (!why.isNull()) {
                refused << QStringLiteral("fader %1: %2").arg(index).arg(why);
                if (old)
                    kept << old->xmlobject();
                continue;
            }
            auto subs = fader->oneChildWithIdent(QStringLiteral("subs"));
            if (old && (!subs || subs->allChildrenWithIdent(QStringLiteral("s")).isEmpty())) {
                if (!subs)
                    subs = fader->addChildWithIdent(QStringLiteral("subs"));
                for (const QString &preset : old->presetList())
                    subs->addChildWithIdentData(QStringLiteral("s"), preset);
            }
            kept << fader;
        }
        // The children are emptied and refilled from kept, in file order, because a fader's place
        // in the element decides which fader it becomes.
        faders->resetChildern();
        for (const auto &fader : kept)
            faders->adoptChild(fader);
    }
    if (const auto actions = root->oneChildWithIdent(QLatin1String(QZMIDIActions::kElementName))) {
        // Taken out of the tree before it is turned into text below, so the XML handed to
        // restoreFaders carries no MIDI actions.
        root->removeChild(actions);
        // Existing MIDI actions are never merged or overwritten: the file's actions are taken only
        // when the show has none, otherwise the user is told and the faders are still imported.
        if (m_midiActions && m_midiActions->numberOfActions() > 0) {
            CTLog::alertUserToStatusLevel(QStringLiteral("Delete existing MIDI actions to import from faders"),
                                          kAlertLevel);
        } else if (m_midiActions) {
            QZMIDIActions imported(m_playback, *actions);
            m_midiActions->setActions(imported.actions());
            m_midiActions->storeInDocument();
        }
    }
    CTUndoManager &undo = m_playback.document().undoManager();
    // The group makes the import an undo step of its own.
    undo.beginUndoGrouping();
    restoreFaders(root->xmlString(), QStringLiteral("Import Fader Setup"));
    undo.endUndoGrouping();
    if (!refused.isEmpty())
        CTLog::alertUserToStatusLevel(QStringLiteral("Fader entries not imported:\n") + refused.join(QLatin1Char('\n')),
                                      kAlertLevel);
    return refused;
}

// The MIDI actions are attached directly under the root, where the import looks for them. Answers
// whether the file was written.
bool QZFadersController::exportFaderListToFilePath(const QString &path) const
{
    auto root = faderList().xmlobject();
    if (m_midiActions)
        root->adoptChild(m_midiActions->xmlobject());
    return root->writeToFileWithDocType(path, QString());
}

// The message's content is not read; its arrival only prompts the comparison with what was last
// shown.
void QZFadersController::midiMessageReceived(const QZMIDIMessage &)
{
    // Feeding the list here as well would move a fader twice (two presets
    // for one "next" press).
    refreshChangedFaders();
}

} // namespace tessaline
