/*
 * Carries out the setup window's edits on one show document: fields, patch commands, user
 * subindices, MIDI and OSC action tables, OSC destinations, faders, and import and export.
 * Playback and remote control may be absent, so their tables are fetched anew for each use, also
 * inside undo closures. An edit of an action table is paired with an undo step and then stored in
 * the show. Several settings have no undo and raise the document's change count by hand instead.
 * Learning listens for incoming messages and keeps the last usable one as the start of the next
 * added action.
 */
#include "app/setup/TessalineSetupWindowController.h"

#include "app/QZLiveServices.h"
#include "app/QZShowRemoteControl.h"
#include "app/TessalineAppDelegate.h"
#include "app/setup/SetupFiles.h"
#include "cues/QZCueTime.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZSubindexList.h"
#include "platform/CTDocument.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFaderList.h"
#include "remote/QZMIDIAction.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZMIDIListener.h"
#include "remote/QZMIDIMessage.h"
#include "remote/QZMIDIPostQueue.h"
#include "remote/QZOSCActions.h"
#include "remote/QZOSCDestinations.h"
#include "remote/QZOSCInterface.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZOSCReceivedNotifier.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <vector>

namespace tessaline {

namespace {

constexpr qint64 kMaxChannels = 2048;
constexpr char kChannelAddressPrefix[] = "/qzchannel/";

// Registers the undo of a whole-table change: undo applies restore, and its
// redo applies redoTo again, each as one step.
template <class T>
void registerSwap(CTUndoManager &undo, CTUndoManager::Target target, const QString &name, T restore, T redoTo,
                  std::function<void(const T &)> apply)
{
    // The closure applies one value, then registers its own mirror image with the two values
    // exchanged, so undo and redo can go on alternating. It holds both values by copy, since the
    // caller's variables are gone by the time it runs; the manager is held by reference.
    undo.registerUndoWithTarget(target, [&undo, target, name, restore, redoTo, apply] {
        apply(restore);
        registerSwap(undo, target, name, redoTo, restore, apply);
    });
    undo.setActionName(name);
}

// Patch edits are refused while the patch is locked or the output is live.
template <class Operation>
void whenPatchEditable(QZCueDocument &document, Operation operation)
{
    // Check and edit sit together here, so a patch command that comes this way cannot leave out
    // the check. When the check fails, the command ends without telling the caller.
    if (document.patchOperationOK())
        std::invoke(operation, document);
}

// A field's edit becomes an undoable change only when it changes the show.
void setTextSetting(QZShowSettings &settings, const QString &text, const QString &(QZShowSettings::*get)() const,
                    void (QZShowSettings::*setUndoable)(const QString &))
{
    if (text != (settings.*get)())
        (settings.*setUndoable)(text);
}

// The same for a setting kept as a float that the field shows whole.
void setWholeNumberSetting(QZShowSettings &settings, const QString &text, float (QZShowSettings::*get)() const,
                           void (QZShowSettings::*setUndoable)(float))
{
    const int value = intValue(text);
    // Both sides are compared as whole numbers: a stored 20.5 shows as 20, and leaving the field
    // at 20 neither registers an undo nor drops the fraction.
    if (value != int((settings.*get)()))
        (settings.*setUndoable)(float(value));
}

using Profiles = std::vector<quint8>;

Profiles profilesOf(const QZFadeBuffer &buffer)
{
    // Addresses count from 1 and the vector from 0, so address 1 is at index 0. importProfiles
    // uses the result as a snapshot for undo, and its apply step reverses the shift.
    Profiles profiles(static_cast<size_t>(QZFadeBuffer::kMaxDimBufferLength));
    for (qint64 a = 1; a <= QZFadeBuffer::kMaxDimBufferLength; ++a)
        profiles[size_t(a - 1)] = buffer.profileForDimmer(a);
    return profiles;
}

} // namespace

TessalineSetupWindowController::TessalineSetupWindowController(QZCueDocument &document, RemoteControl remote,
                                                               TessalineAppDelegate *delegate)
    : m_document(document)
    , m_remote(std::move(remote))
    , m_oscDestinations(std::make_unique<QZOSCDestinations>())
    , m_delegate(delegate)
{
    // Edits of the destinations work on this copy, which is read from the document once, here, and
    // written back after each change.
    m_oscDestinations->readFromDocument(m_document);
}

TessalineSetupWindowController::~TessalineSetupWindowController()
{
    // Observers and undo closures capture this controller, and the notification center and the
    // document can outlive it, so both kinds are taken out before it goes. The destinations table
    // is handed the undo manager for its edits and dies along with the controller, so actions
    // registered under its address go too.
    stopDetectingMIDI();
    stopDetectingOSC();
    m_document.undoManager().removeAllActionsWithTarget(this);
    m_document.undoManager().removeAllActionsWithTarget(m_oscDestinations.get());
}

QZFadeBuffer *TessalineSetupWindowController::fadeBuffer() const
{
    // Asked for at each call, as playback may come and go. The pointer is borrowed: undo closures
    // call this again when they run instead of keeping it.
    QZDocumentPlayback *playback = m_playback ? m_playback() : nullptr;
    return playback ? playback->fadeBuffer().get() : nullptr;
}

QZFaderList *TessalineSetupWindowController::faderList() const
{
    QZDocumentPlayback *playback = m_playback ? m_playback() : nullptr;
    return playback ? &playback->faderList() : nullptr;
}

QZMIDIActions *TessalineSetupWindowController::midiActions() const
{
    QZShowRemoteControl *r = remote();
    return r ? &r->midi().actions() : nullptr;
}

QZOSCActions *TessalineSetupWindowController::oscActions() const
{
    QZShowRemoteControl *r = remote();
    return r ? &r->remote().oscActions() : nullptr;
}

void TessalineSetupWindowController::displayChanged()
{
    if (m_displayChanged)
        m_displayChanged();
}

// ---------------------------------------------------------------- fields

void TessalineSetupWindowController::showChanged(const QString &text)
{
    setTextSetting(m_document.settings(), text, &QZShowSettings::show, &QZShowSettings::setUndoableShow);
}

void TessalineSetupWindowController::venueChanged(const QString &text)
{
    setTextSetting(m_document.settings(), text, &QZShowSettings::venue, &QZShowSettings::setUndoableVenue);
}

void TessalineSetupWindowController::designerChanged(const QString &text)
{
    setTextSetting(m_document.settings(), text, &QZShowSettings::designer, &QZShowSettings::setUndoableDesigner);
}

void TessalineSetupWindowController::defaultFadeFieldChanged(const QString &text)
{
    m_document.setUndoableDefaultFadeTimeString(text);
}

void TessalineSetupWindowController::defaultDownFadeFieldChanged(const QString &text)
{
    m_document.setUndoableDefaultDownFadeTimeString(text);
}

void TessalineSetupWindowController::defaultDelayFieldChanged(const QString &text)
{
    m_document.setUndoableDefaultDelayTimeString(text);
}

void TessalineSetupWindowController::sub4ImportFieldChanged(const QString &text)
{
    // Not an undoable setter, so the change is counted by hand; the level bump, the patch lock and
    // the number of translations do the same.
    m_document.settings().setSubForDMXImport(floatValue(text));
    m_document.updateChangeCount(CTDocument::ChangeKind::Done);
}

void TessalineSetupWindowController::levelBumpFieldChanged(const QString &text)
{
    m_document.settings().setLevelBump(floatValue(text));
    m_document.updateChangeCount(CTDocument::ChangeKind::Done);
}

bool TessalineSetupWindowController::numberOfChannelsChanged(const QString &text)
{
    if (!m_document.patchOperationOK())
        return false;
    // A larger number is cut to 2048 before the comparison, so typing 5000 into a show that has
    // 2048 channels changes nothing and answers false.
    const qint64 count = std::min(integerValue(text), kMaxChannels);
    if (count == m_document.numberOfChannels())
        return false;
    if (!m_document.setUndoableNumberOfChannels(count))
        return false;
    // Named only after the setter has accepted the count; a name set after a refusal could fall on
    // an earlier step.
    m_document.undoManager().setActionName(QStringLiteral("Number of Channels"));
    return true;
}

void TessalineSetupWindowController::patchLockedChanged()
{
    m_document.setPatchIsLocked(!m_document.patchIsLocked());
    m_document.updateChangeCount(CTDocument::ChangeKind::Done);
}

void TessalineSetupWindowController::useAlternatePatchChanged()
{
    whenPatchEditable(m_document, &QZCueDocument::toggleAlternateChannelsSetup);
}

void TessalineSetupWindowController::patchOneToOne()
{
    whenPatchEditable(m_document, &QZCueDocument::patchOneToOne);
}

void TessalineSetupWindowController::resetPatch()
{
    whenPatchEditable(m_document, &QZCueDocument::resetPatch);
}

void TessalineSetupWindowController::clearPatch()
{
    whenPatchEditable(m_document, &QZCueDocument::clearOrUnpatch);
}

void TessalineSetupWindowController::copyMainPatch()
{
    whenPatchEditable(m_document, &QZCueDocument::copyMainPatch);
}

void TessalineSetupWindowController::copyAltPatch()
{
    whenPatchEditable(m_document, &QZCueDocument::copyAltPatch);
}

void TessalineSetupWindowController::removeMainPatch()
{
    whenPatchEditable(m_document, &QZCueDocument::removeMainPatch);
}

void TessalineSetupWindowController::removeAltPatch()
{
    whenPatchEditable(m_document, &QZCueDocument::removeAltPatch);
}

void TessalineSetupWindowController::cueListRowHeightChanged(const QString &text)
{
    setWholeNumberSetting(m_document.settings(), text, &QZShowSettings::cueListRowHeight, &QZShowSettings::setUndoableCueListRowHeight);
}

void TessalineSetupWindowController::cueListLeftMarginChanged(const QString &text)
{
    setWholeNumberSetting(m_document.settings(), text, &QZShowSettings::cueListLeftMargin, &QZShowSettings::setUndoableCueListLeftMargin);
}

void TessalineSetupWindowController::trackSheetCueColumnAfterChannelsChanged(const QString &text)
{
    setWholeNumberSetting(m_document.settings(), text, &QZShowSettings::trackSheetCueColumnAfterColumns, &QZShowSettings::setUndoableTrackSheetCueColumnAfterColumns);
}

void TessalineSetupWindowController::numberOfTranslationsChanged(const QString &text)
{
    if (const auto &translations = m_document.channelTranslations()) {
        translations->setNumberOfItems(std::max<qint64>(0, integerValue(text)));
        m_document.updateChangeCount(CTDocument::ChangeKind::Done);
    }
}

// ---------------------------------------------------------------- user subindices

void TessalineSetupWindowController::addSubchannel()
{
    // Brought up to date first, because the next free subindex is taken from this list; an old
    // list could offer one already in use.
    m_document.updateSubindexList();
    const auto &list = m_document.subindexList();
    const auto &user = m_document.userDefinedSubchannels();
    if (!list || !user)
        return;
    const qint64 subindex = list->nextAvailableCustomSubindex();
    QString title = QString::asprintf("user-defined-%i", int(subindex));
    // The title built from the subindex is tried first, then numbered ones until one is free. For
    // subindex 40 that is user-defined-40, then user-defined-#2, user-defined-#3 and so on.
    for (int n = 2; user->subindexRefForTitle(title); ++n)
        title = QString::asprintf("user-defined-#%i", n);
    addSubindexTitle(subindex, title);
}

void TessalineSetupWindowController::addSubindexTitle(qint64 subindex, const QString &title)
{
    const auto &user = m_document.userDefinedSubchannels();
    // Refuses subindices of 0 or less and those already present, so a second entry for the same
    // subindex cannot arise here.
    if (!user || subindex <= 0 || user->containsSubindex(subindex))
        return;
    user->addNewSubindexRefWithSubindexKey(subindex, title);
    m_document.updateChangeCount(CTDocument::ChangeKind::Done);
    displayChanged();
}

void TessalineSetupWindowController::deleteSubchannel(int row)
{
    const auto &user = m_document.userDefinedSubchannels();
    // Row 0 cannot be deleted, nor can a row past the end. Unlike adding, deleting also needs the
    // patch to be editable.
    if (!user || row < 1 || row >= user->count() || !m_document.patchOperationOK())
        return;
    user->deleteSubindexRefAtIndex(row);
    m_document.updateChangeCount(CTDocument::ChangeKind::Done);
    displayChanged();
}

// ---------------------------------------------------------------- action tables

void TessalineSetupWindowController::storeActions()
{
    // Writes both action tables into the show, whichever was edited, so callers need not tell them
    // apart. It must follow the change to a table, since it stores what the tables hold at that
    // moment.
    QZShowRemoteControl *r = remote();
    if (!r)
        return;
    r->remote().saveOSCActions();
    r->midi().actions().storeInDocument();
}

// Undo of a new row takes it out again; its redo puts the same row back.
void TessalineSetupWindowController::registerRowUndo(bool osc, int row)
{
    CTUndoManager &undo = m_document.undoManager();
    // The closure keeps only the kind and the row, and looks the table up when it runs. If the
    // table is gone or no longer reaches that row, it returns early and registers no redo.
    undo.registerUndoWithTarget(this, [this, osc, row] {
        CTUndoManager &undo = m_document.undoManager();
        if (osc) {
            QZOSCActions *table = oscActions();
            if (!table || row >= table->numberOfActions())
                return;
            const QZOSCAction removed = table->actions()[size_t(row)];
            table->deleteOSCActionAtIndex(row);
            undo.registerUndoWithTarget(this, [this, row, removed] {
                if (QZOSCActions *table = oscActions()) {
                    auto actions = table->actions();
                    // The old place is held to the present end of the table: row 5 goes back at
                    // the end of a table that now has 3 rows.
                    actions.insert(actions.begin() + std::min<qsizetype>(row, qsizetype(actions.size())), removed);
                    table->setActions(std::move(actions));
                    registerRowUndo(true, row);
                    storeActions();
                    displayChanged();
                }
            });
        } else {
            QZMIDIActions *table = midiActions();
            if (!table || row >= table->numberOfActions())
                return;
            // The MIDI table holds shared pointers, so this keeps the action itself and the redo
            // puts the same object back, where the OSC branch works with a copy.
            const auto removed = table->actions()[size_t(row)];
            table->deleteMIDIActionAtIndex(row);
            undo.registerUndoWithTarget(this, [this, row, removed] {
                if (QZMIDIActions *table = midiActions()) {
                    auto actions = table->actions();
                    actions.insert(actions.begin() + std::min<qsizetype>(row, qsizetype(actions.size())), removed);
                    table->setActions(std::move(actions));
                    registerRowUndo(false, row);
                    storeActions();
                    displayChanged();
                }
            });
        }
        storeActions();
        displayChanged();
    });
    undo.setActionName(osc ? QStringLiteral("Add OSC Action") : QStringLiteral("Add MIDI Action"));
}

// Gives a whole table as XML, which serves as the snapshot for undoing edits, moves and deletions.
// Null without a table, and registerTableUndo then registers nothing.
std::shared_ptr<CTXMLObject> TessalineSetupWindowController::tableXML(bool osc) const
{
    if (osc) {
        const QZOSCActions *table = oscActions();
        return table ? table->xmlobject() : nullptr;
    }
    const QZMIDIActions *table = midiActions();
    return table ? table->xmlobject() : nullptr;
}

void TessalineSetupWindowController::restoreTable(bool osc, const CTXMLObject &xml)
{
    if (osc) {
        // Parsed into a temporary table whose actions are then handed over, so the live table is
        // changed in one call.
        if (QZOSCActions *table = oscActions())
            table->setActions(QZOSCActions(xml).actions());
    } else if (QZMIDIActions *table = midiActions()) {
        table->setActions(table->actionsWithXMLObject(xml));
    }
    storeActions();
    displayChanged();
}

// Must be called before the table changes, with the state to go back to as before.
void TessalineSetupWindowController::registerTableUndo(bool osc, std::shared_ptr<CTXMLObject> before, const QString &name)
{
    if (!before)
        return;
    CTUndoManager &undo = m_document.undoManager();
    undo.registerUndoWithTarget(this, [this, osc, before, name] {
        // The order matters: the present table has to be captured before the older one replaces
        // it. Restoring first would make the redo snapshot equal to the undo snapshot, and redo
        // would change nothing.
        registerTableUndo(osc, tableXML(osc), name);
        restoreTable(osc, *before);
    });
    undo.setActionName(name);
}

bool TessalineSetupWindowController::setMIDIActionValue(int column, int row, const QString &text)
{
    QZMIDIActions *table = midiActions();
    if (!table || row < 0 || row >= table->numberOfActions())
        return false;
    const QZMIDIAction &action = *table->actions()[size_t(row)];
    // Leaving a cell as it was counts as success but adds no undo step. Column 0 is compared with
    // the action's string representation, the other columns with its command.
    if ((column == 0 ? action.stringRepresentation() : action.action()) == text)
        return true;
    registerTableUndo(false, tableXML(false), QStringLiteral("Edit MIDI Action"));
    if (column == 0)
        table->setupActionAtIndexWithString(row, text);
    else
        table->setCommandOfActionAtIndex(row, text);
    storeActions();
    return true;
}

bool TessalineSetupWindowController::setOSCActionValue(int column, int row, const QString &text)
{
    QZOSCActions *table = oscActions();
    if (!table || row < 0 || row >= table->numberOfActions())
        return false;
    const QString key = column == 0 ? QStringLiteral("address") : QStringLiteral("cmd");
    if (table->objectValueForTableColumnRow(key, row).toString() == text)
        return true;
    registerTableUndo(true, tableXML(true), QStringLiteral("Edit OSC Action"));
    table->setObjectValueForTableColumnRow(text, key, row);
    storeActions();
    return true;
}

bool TessalineSetupWindowController::moveMIDIAction(int from, int to)
{
    return moveAction(false, from, to);
}

bool TessalineSetupWindowController::moveOSCAction(int from, int to)
{
    return moveAction(true, from, to);
}

int TessalineSetupWindowController::numberOfActions(bool osc) const
{
    if (osc) {
        const QZOSCActions *table = oscActions();
        return table ? table->numberOfActions() : 0;
    }
    const QZMIDIActions *table = midiActions();
    return table ? table->numberOfActions() : 0;
}

// to names a gap between rows rather than a row, which is why it may equal the count. With 4 rows,
// moving row 1 to 4 puts it last, while 1 to 1 and 1 to 2 are refused. A missing table counts 0
// rows, so from fails the check and the unguarded calls below are not reached.
bool TessalineSetupWindowController::moveAction(bool osc, int from, int to)
{
    const int count = numberOfActions(osc);
    // Onto itself or onto the row below it, a row stays where it is.
    if (from < 0 || from >= count || to < 0 || to > count || to == from || to == from + 1)
        return false;
    registerTableUndo(osc, tableXML(osc), osc ? QStringLiteral("Move OSC Action") : QStringLiteral("Move MIDI Action"));
    if (osc)
        oscActions()->moveActionAtIndexToIndex(from, to);
    else
        midiActions()->moveActionAtIndexToIndex(from, to);
    storeActions();
    displayChanged();
    return true;
}

void TessalineSetupWindowController::deleteAction(bool osc, int row)
{
    if (row < 0 || row >= numberOfActions(osc))
        return;
    registerTableUndo(osc, tableXML(osc), osc ? QStringLiteral("Delete OSC Action") : QStringLiteral("Delete MIDI Action"));
    if (osc)
        oscActions()->deleteOSCActionAtIndex(row);
    else
        midiActions()->deleteMIDIActionAtIndex(row);
    storeActions();
    displayChanged();
}

void TessalineSetupWindowController::addNoteToZeroVelocityMIDIAction()
{
    addMIDIActionOfType(QZMIDIAction::ZeroVelocity);
}

void TessalineSetupWindowController::addMIDIAction()
{
    addMIDIActionOfType(std::nullopt);
}

// The order of the steps matters: new action, then the learned text, then the type, so that a
// given type replaces the one the text brought. With a type given, the middle C fallback is not
// applied.
void TessalineSetupWindowController::addMIDIActionOfType(std::optional<int> type)
{
    QZMIDIActions *table = midiActions();
    if (!table)
        return;
    const auto action = table->addNewMIDIAction();
    if (!m_detectMIDIText.isEmpty())
        action->setupWithString(m_detectMIDIText);
    // The learned note, caught when it is played with velocity 0.
    if (type)
        action->setType(*type);
    // A row without a note (none learned, no GO note set) starts on middle C.
    else if (action->trigger() <= 0)
        action->setTrigger(60);
    // The new row is the last one, hence the count less 1. The undo reads the row when it runs, so
    // the settings made above are part of what redo puts back.
    registerRowUndo(false, table->numberOfActions() - 1);
    storeActions();
    displayChanged();
}

void TessalineSetupWindowController::deleteMIDIAction(int row)
{
    deleteAction(false, row);
}

void TessalineSetupWindowController::testMIDIAction(int row)
{
    if (QZMIDIActions *table = midiActions(); table && row >= 0)
        table->testMIDIActionAtIndex(row);
}

void TessalineSetupWindowController::addOSCAction()
{
    QZOSCActions *table = oscActions();
    if (!table)
        return;
    QZOSCAction &action = table->addNewOSCAction();
    // The row is added even when no address has been learned. A learned /qzchannel/12 also gives
    // the command 12@%p: the prefix is cut off and what is left is joined with the ending.
    action.setAddressPatternWithString(m_detectOSCText);
    // A channel address sets that channel to the received value.
    if (m_detectOSCText.startsWith(QLatin1String(kChannelAddressPrefix)))
        action.setCommand(m_detectOSCText.mid(int(qstrlen(kChannelAddressPrefix))) + QStringLiteral("@%p"));
    registerRowUndo(true, table->numberOfActions() - 1);
    storeActions();
    displayChanged();
}

void TessalineSetupWindowController::deleteOSCAction(int row)
{
    deleteAction(true, row);
}

void TessalineSetupWindowController::testOSCAction(int row)
{
    if (QZShowRemoteControl *r = remote())
        r->remote().testOSCActionAtIndex(row);
}

// ---------------------------------------------------------------- OSC destinations

// Stores the table in the show and shows it again; it registers itself on
// both sides of an edit, so whichever way an undo or redo runs, the table is
// stored after the edit's own closure.
void TessalineSetupWindowController::reloadOSCDestinations()
{
    m_document.undoManager().registerUndoWithTarget(this, [this] { reloadOSCDestinations(); });
    m_oscDestinations->writeToDocument(m_document);
    displayChanged();
}

void TessalineSetupWindowController::addOSCDestination()
{
    // The edit is framed by two of these calls. Undo runs the steps backwards: the second call's
    // closure stores the table still as edited, the edit's own step reverts it, and the first
    // call's closure stores the reverted table. With one call alone, either undo or redo would
    // leave the show's copy out of step with the table.
    reloadOSCDestinations();
    m_oscDestinations->addNewDestination(m_document.undoManager());
    reloadOSCDestinations();
    m_document.undoManager().setActionName(QStringLiteral("Add OSC Destination"));
}

void TessalineSetupWindowController::deleteOSCDestination(int row)
{
    if (row < 0 || row >= m_oscDestinations->numberOfRows())
        return;
    reloadOSCDestinations();
    m_oscDestinations->removeDestinationAtIndexUndoManager(row, m_document.undoManager());
    reloadOSCDestinations();
    m_document.undoManager().setActionName(QStringLiteral("Delete OSC Destination"));
}

void TessalineSetupWindowController::addBackupConsoleDestination()
{
    reloadOSCDestinations();
    m_oscDestinations->addBackupConsoleOSCDestination(m_document.undoManager());
    reloadOSCDestinations();
    m_document.undoManager().setActionName(QStringLiteral("Add Backup Console"));
}

void TessalineSetupWindowController::setOSCDestinationValue(const QVariant &value, const QString &column, int row)
{
    if (row < 0 || row >= m_oscDestinations->numberOfRows())
        return;
    // Cell edits go without the framing used for adding and deleting: nothing is registered for
    // undo here, so the change count is raised by hand once the table is stored.
    m_oscDestinations->setObjectValueForTableColumnRow(value, column, row);
    m_oscDestinations->writeToDocument(m_document);
    m_document.updateChangeCount(CTDocument::ChangeKind::Done);
}

// ---------------------------------------------------------------- faders

void TessalineSetupWindowController::setFaderOption(void (QZFaderList::*set)(bool), bool on)
{
    if (QZFaderList *list = faderList())
        (list->*set)(on);
    fadersChanged();
}

void TessalineSetupWindowController::fadersChanged()
{
    // Fader settings are changed without undo, so the count is raised here, and each fader edit
    // ends in this call.
    m_document.updateChangeCount(CTDocument::ChangeKind::Done);
    displayChanged();
}

void TessalineSetupWindowController::setFadersAllowLiveChange(bool on)
{
    setFaderOption(&QZFaderList::setAllowsLiveChange, on);
}

void TessalineSetupWindowController::setFadersMidiEnabled(bool on)
{
    setFaderOption(&QZFaderList::setMidiEnabled, on);
}

void TessalineSetupWindowController::setFadersOSCEnabled(bool on)
{
    setFaderOption(&QZFaderList::setOscEnabled, on);
}

void TessalineSetupWindowController::setFadersConvertPrevToBump(bool on)
{
    setFaderOption(&QZFaderList::setExternalPrevIsBump, on);
}

void TessalineSetupWindowController::removeSelectedFaderConfiguration(int row)
{
    QZFaderList *list = faderList();
    if (list && row >= 0 && row < list->numberOfConfigurations())
        list->removeConfigurationAtIndex(row);
    fadersChanged();
}

// ---------------------------------------------------------------- files

bool TessalineSetupWindowController::isProfilesText(const QString &text)
{
    // A universe comes in one of two forms: pairs such as 1=2, 3=4, possibly none, or a full row
    // of exactly 512 numbers, one followed by 511 more. A single number without an equals sign
    // fits neither.
    static const QRegularExpression pairs(QStringLiteral("^\\s*(\\d+\\s*=\\s*\\d+\\s*(,\\s*\\d+\\s*=\\s*\\d+\\s*)*)?$"));
    static const QRegularExpression numbers(QStringLiteral("^\\s*\\d+\\s*(,\\s*\\d+\\s*){511}$"));
    // Universes are separated by ,U, and an empty one is allowed, so 1=2,U,,U,3=4 splits into
    // three parts with nothing in the middle one.
    const QStringList universes = text.trimmed().split(QStringLiteral(",U,"));
    if (universes.size() > DMXUniverseCount)
        return false;
    return std::all_of(universes.begin(), universes.end(), [](const QString &u) {
        return pairs.match(u).hasMatch() || numbers.match(u).hasMatch();
    });
}

bool TessalineSetupWindowController::importChannelTranslations(const QString &path)
{
    const auto root = importXMLRoot(path, QStringLiteral("channel_translations"), QStringLiteral("Import Channel Translations"));
    // importXMLRoot has already shown the reason, so the caller need not report this false.
    if (!root)
        return false;
    m_document.setChannelTranslationsWithUndo(QZChannelTranslations::channelTranslationsWithXMLObject(*root));
    m_document.undoManager().setActionName(QStringLiteral("Import Channel Translations"));
    displayChanged();
    return true;
}

bool TessalineSetupWindowController::canExportChannelTranslations() const
{
    const auto &translations = m_document.channelTranslations();
    return translations && translations->numberOfItems() > 0;
}

bool TessalineSetupWindowController::exportChannelTranslations(const QString &path) const
{
    // The check comes first because it also establishes that the table pointer is not null.
    return canExportChannelTranslations() && m_document.channelTranslations()->xmlObject()->writeToFileWithDocType(path, QString());
}

bool TessalineSetupWindowController::importProfiles(const QString &path)
{
    QZFadeBuffer *buffer = fadeBuffer();
    if (!buffer)
        return false;
    const auto text = importText(path, &isProfilesText, QStringLiteral("Import Output Profiles"));
    if (!text)
        return false;
    // The file's profiles replace the show's: read into a scratch buffer and
    // applied address by address, so the output never sees a cleared table.
    const auto scratch = std::make_unique<QZFadeBuffer>(nullptr);
    scratch->setProfilesFromString(text->trimmed());
    // Taken before apply changes the live buffer; after comes from the scratch buffer, and both
    // are plain values that the undo closure can keep.
    const Profiles before = profilesOf(*buffer);
    const Profiles after = profilesOf(*scratch);
    // Serves the import, its undo and its redo. The buffer is looked up inside, as another may be
    // in use when the undo runs. Equal entries are skipped, so an import that changes 3 addresses
    // makes 3 writes. Index a belongs to address a + 1.
    std::function<void(const Profiles &)> apply = [this](const Profiles &profiles) {
        if (QZFadeBuffer *buffer = fadeBuffer())
            for (size_t a = 0; a < profiles.size(); ++a)
                if (buffer->profileForDimmer(qint64(a) + 1) != profiles[a])
                    buffer->setProfileForDimmer(profiles[a], qint64(a) + 1);
        displayChanged();
    };
    apply(after);
    registerSwap(m_document.undoManager(), this, QStringLiteral("Import Output Profiles"), before, after, apply);
    return true;
}

bool TessalineSetupWindowController::canExportProfiles() const
{
    const QZFadeBuffer *buffer = fadeBuffer();
    return buffer && !buffer->profilesAreDefault();
}

bool TessalineSetupWindowController::exportProfiles(const QString &path) const
{
    return canExportProfiles() && exportText(path, fadeBuffer()->profilesStringRepresentation());
}

bool TessalineSetupWindowController::importMIDIActions(const QString &path)
{
    QZMIDIActions *table = midiActions();
    if (!table)
        return false;
    const auto root = importXMLRoot(path, QLatin1String(QZMIDIActions::kElementName), QStringLiteral("Import MIDI Actions"));
    if (!root)
        return false;
    using Actions = std::vector<std::shared_ptr<QZMIDIAction>>;
    // Copies the list of pointers, not the actions: the undo puts the very same action objects
    // back into the table.
    const Actions before = table->actions();
    std::function<void(const Actions &)> apply = [this](const Actions &actions) {
        if (QZMIDIActions *table = midiActions())
            table->setActions(actions);
        displayChanged();
    };
    const Actions imported = table->actionsWithXMLObject(*root);
    apply(imported);
    registerSwap(m_document.undoManager(), this, QStringLiteral("Import MIDI Actions"), before, imported, apply);
    return true;
}

bool TessalineSetupWindowController::exportMIDIActions(const QString &path) const
{
    const QZMIDIActions *table = midiActions();
    return table && table->xmlobject()->writeToFileWithDocType(path, QString());
}

bool TessalineSetupWindowController::importOSCActions(const QString &path)
{
    QZOSCActions *table = oscActions();
    if (!table)
        return false;
    const auto root = importXMLRoot(path, QLatin1String(QZOSCActions::kElement), QStringLiteral("Import OSC Actions"));
    if (!root)
        return false;
    using Actions = std::vector<QZOSCAction>;
    const Actions before = table->actions();
    std::function<void(const Actions &)> apply = [this](const Actions &actions) {
        if (QZOSCActions *table = oscActions())
            table->setActions(actions);
        // Part of apply so that undo and redo, which also run it, write the tables to the show as
        // well.
        storeActions();
        displayChanged();
    };
    const Actions imported = QZOSCActions(*root).actions();
    apply(imported);
    registerSwap(m_document.undoManager(), this, QStringLiteral("Import OSC Actions"), before, imported, apply);
    return true;
}

bool TessalineSetupWindowController::exportOSCActions(const QString &path) const
{
    const QZOSCActions *table = oscActions();
    return table && table->xmlobject()->writeToFileWithDocType(path, QString());
}

// ---------------------------------------------------------------- learning

QString TessalineSetupWindowController::detectTextForMIDIMessage(const QZMIDIMessage &message, int defaultChannel)
{
    const bool onDefault = message.channel() == defaultChannel;
    // Types 14 and 12 are learned from any channel; types 9, 11 and 8 only from the default one,
    // and their text is made with 0 as the last argument. An empty result means there is nothing
    // to learn, as for a type 9 message whose second data byte is 0.
    switch (message.message()) {
    case 14:
        return QZMIDIAction::stringWithTypeNoteChannel(14, 0, message.channel());
    case 12:
        return QZMIDIAction::stringWithTypeNoteChannel(12, message.dataOne(), message.dataTwo());
    case 9:
        return onDefault && message.dataTwo() != 0 ? QZMIDIAction::stringWithTypeNoteChannel(9, message.dataOne(), 0)
                                                   : QString();
    case 11:
        return onDefault ? QZMIDIAction::stringWithTypeNoteChannel(11, message.dataOne(), 0) : QString();
    case 8:
        return onDefault ? QZMIDIAction::stringWithTypeNoteChannel(8, message.dataOne(), 0) : QString();
    default:
        return {};
    }
}

void TessalineSetupWindowController::midiMessageReceived(const QZMIDIMessage &message)
{
    const QString text = detectTextForMIDIMessage(message, QZMIDIListener::defaultMIDIChannel());
    // A message that teaches nothing leaves the text learned before it in place.
    if (text.isEmpty())
        return;
    m_detectMIDIText = text;
    displayChanged();
}

void TessalineSetupWindowController::toggleDetectMIDI()
{
    // The display is refreshed here rather than in start and stop, since the destructor also stops
    // learning and has no display to refresh.
    if (m_detectMIDI)
        stopDetectingMIDI();
    else
        startDetectingMIDI();
    displayChanged();
}

void TessalineSetupWindowController::startDetectingMIDI()
{
    // Runs before the check on m_detectMIDI, so a call during learning still asks the delegate for
    // a listener if there is none.
    if (!QZMIDIListener::sharedMIDIListener() && m_delegate)
        m_delegate->listenForMIDI();
    if (m_detectMIDI)
        return;
    CTNotificationCenter &center = CTNotificationCenter::defaultCenter();
    // The address of the flag is the observer key. MIDI and OSC each have their own, so stopping
    // one kind of learning leaves the observers of the other in place.
    const void *key = &m_detectMIDI;
    QZMIDIPostQueue::observeMessages(key, QZMIDIPostQueue::kDataReceived,
                                     [this](const QZMIDIMessage &message) { midiMessageReceived(message); });
    // If the listener goes away meanwhile, nothing more can be learned, so learning ends by itself
    // and the display is refreshed. The flag is tested because a toggle while learning is off
    // would start it again.
    center.addObserver(key, QLatin1String(QZLiveServices::kMIDIInChanged), nullptr, [this](const CTNotification &) {
        if (m_detectMIDI && !QZMIDIListener::sharedMIDIListener())
            toggleDetectMIDI();
    });
    m_detectMIDI = true;
}

void TessalineSetupWindowController::stopDetectingMIDI()
{
    // The destructor calls this whether or not learning is on, so an idle call must change
    // nothing.
    if (!m_detectMIDI)
        return;
    CTNotificationCenter::defaultCenter().removeObserver(&m_detectMIDI);
    m_detectMIDI = false;
    // Unlike the learned OSC address, this text goes when learning stops, so a MIDI action added
    // afterwards starts without it.
    m_detectMIDIText.clear();
}

void TessalineSetupWindowController::toggleDetectOSC()
{
    if (m_detectOSC)
        stopDetectingOSC();
    else
        startDetectingOSC();
    displayChanged();
}

void TessalineSetupWindowController::startDetectingOSC()
{
    if (!QZOSCInterface::sharedOSCInterface() && m_delegate)
        m_delegate->enableOSC();
    if (m_detectOSC)
        return;
    CTNotificationCenter &center = CTNotificationCenter::defaultCenter();
    const void *key = &m_detectOSC;
    center.addObserver(key, QLatin1String(QZOSCReceivedNotification), nullptr, [this](const CTNotification &n) {
        // A payload of another type gives null and is ignored. Each further message replaces the
        // address, so the latest one is what addOSCAction uses.
        if (const auto *message = n.payloadAs<QZOSCMessage>()) {
            m_detectOSCText = message->addressPatternString();
            displayChanged();
        }
    });
    center.addObserver(key, QLatin1String(QZLiveServices::kOSCChanged), nullptr, [this](const CTNotification &) {
        if (m_detectOSC && !QZOSCInterface::sharedOSCInterface())
            toggleDetectOSC();
    });
    m_detectOSC = true;
}

void TessalineSetupWindowController::stopDetectingOSC()
{
    if (!m_detectOSC)
        return;
    // Removes both observers at once, as they were added under the same key.
    CTNotificationCenter::defaultCenter().removeObserver(&m_detectOSC);
    // The address learned stays in the field: Stop then Add is how an
    // action is made of it.
    m_detectOSC = false;
}

} // namespace tessaline
