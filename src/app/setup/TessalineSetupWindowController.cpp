#include "app/setup/TessalineSetupWindowController.h"

#include "app/QZLiveServices.h"
#include "app/QZShowRemoteControl.h"
#include "app/TessalineAppDelegate.h"
#include "cues/QZCueTime.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZSubindexList.h"
#include "platform/CTDocument.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "remote/QZMIDIAction.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZMIDIListener.h"
#include "remote/QZMIDIMessage.h"
#include "remote/QZMIDIPostQueue.h"
#include "remote/QZOSCActions.h"
#include "remote/QZOSCInterface.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZOSCReceivedNotifier.h"

#include <algorithm>

namespace tessaline {

namespace {

constexpr qint64 kMaxChannels = 2048;
constexpr char kChannelAddressPrefix[] = "/qzchannel/";

} // namespace

TessalineSetupWindowController::TessalineSetupWindowController(QZCueDocument &document, RemoteControl remote,
                                                               TessalineAppDelegate *delegate)
    : m_document(document), m_remote(std::move(remote)), m_delegate(delegate)
{
}

TessalineSetupWindowController::~TessalineSetupWindowController()
{
    stopDetectingMIDI();
    stopDetectingOSC();
    m_document.undoManager().removeAllActionsWithTarget(this);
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
    if (text != m_document.settings().show())
        m_document.settings().setUndoableShow(text);
}

void TessalineSetupWindowController::venueChanged(const QString &text)
{
    if (text != m_document.settings().venue())
        m_document.settings().setUndoableVenue(text);
}

void TessalineSetupWindowController::designerChanged(const QString &text)
{
    if (text != m_document.settings().designer())
        m_document.settings().setUndoableDesigner(text);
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
    const qint64 count = std::min(integerValue(text), kMaxChannels);
    if (count == m_document.numberOfChannels())
        return false;
    return m_document.setUndoableNumberOfChannels(count);
}

void TessalineSetupWindowController::patchLockedChanged()
{
    m_document.setPatchIsLocked(!m_document.patchIsLocked());
    m_document.updateChangeCount(CTDocument::ChangeKind::Done);
}

void TessalineSetupWindowController::useAlternatePatchChanged()
{
    if (m_document.patchOperationOK())
        m_document.toggleAlternateChannelsSetup();
}

void TessalineSetupWindowController::patchOneToOne()
{
    if (m_document.patchOperationOK())
        m_document.patchOneToOne();
}

void TessalineSetupWindowController::resetPatch()
{
    if (m_document.patchOperationOK())
        m_document.resetPatch();
}

void TessalineSetupWindowController::clearPatch()
{
    if (m_document.patchOperationOK())
        m_document.clearOrUnpatch();
}

void TessalineSetupWindowController::cueListRowHeightChanged(const QString &text)
{
    const int value = intValue(text);
    if (value != int(m_document.settings().cueListRowHeight()))
        m_document.settings().setUndoableCueListRowHeight(float(value));
}

void TessalineSetupWindowController::cueListLeftMarginChanged(const QString &text)
{
    const int value = intValue(text);
    if (value != int(m_document.settings().cueListLeftMargin()))
        m_document.settings().setUndoableCueListLeftMargin(float(value));
}

void TessalineSetupWindowController::trackSheetCueColumnAfterChannelsChanged(const QString &text)
{
    const int value = intValue(text);
    if (value != int(m_document.settings().trackSheetCueColumnAfterColumns()))
        m_document.settings().setUndoableTrackSheetCueColumnAfterColumns(float(value));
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
    m_document.updateSubindexList();
    const auto &list = m_document.subindexList();
    const auto &user = m_document.userDefinedSubchannels();
    if (!list || !user)
        return;
    const qint64 subindex = list->nextAvailableCustomSubindex();
    QString title = QString::asprintf("user-defined-%i", int(subindex));
    for (int n = 2; user->subindexRefForTitle(title); ++n)
        title = QString::asprintf("user-defined-#%i", n);
    addSubindexTitle(subindex, title);
}

void TessalineSetupWindowController::addSubindexTitle(qint64 subindex, const QString &title)
{
    const auto &user = m_document.userDefinedSubchannels();
    if (!user || subindex <= 0 || user->containsSubindex(subindex))
        return;
    user->addNewSubindexRefWithSubindexKey(subindex, title);
    m_document.updateChangeCount(CTDocument::ChangeKind::Done);
    displayChanged();
}

void TessalineSetupWindowController::deleteSubchannel(int row)
{
    const auto &user = m_document.userDefinedSubchannels();
    if (!user || row < 1 || row >= user->count() || !m_document.patchOperationOK())
        return;
    user->deleteSubindexRefAtIndex(row);
    m_document.updateChangeCount(CTDocument::ChangeKind::Done);
    displayChanged();
}

// ---------------------------------------------------------------- action tables

void TessalineSetupWindowController::storeActions()
{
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

void TessalineSetupWindowController::addMIDIAction()
{
    QZMIDIActions *table = midiActions();
    if (!table)
        return;
    const auto action = table->addNewMIDIAction();
    if (!m_detectMIDIText.isEmpty())
        action->setupWithString(m_detectMIDIText);
    // A row without a note (none learned, no GO note set) starts on middle C.
    if (action->trigger() <= 0)
        action->setTrigger(60);
    registerRowUndo(false, table->numberOfActions() - 1);
    storeActions();
    displayChanged();
}

void TessalineSetupWindowController::deleteMIDIAction(int row)
{
    QZMIDIActions *table = midiActions();
    if (!table || row < 0 || row >= table->numberOfActions())
        return;
    table->deleteMIDIActionAtIndex(row);
    storeActions();
    displayChanged();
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
    QZOSCActions *table = oscActions();
    if (!table || row < 0 || row >= table->numberOfActions())
        return;
    table->deleteOSCActionAtIndex(row);
    storeActions();
    displayChanged();
}

void TessalineSetupWindowController::testOSCAction(int row)
{
    if (QZShowRemoteControl *r = remote())
        r->remote().testOSCActionAtIndex(row);
}

// ---------------------------------------------------------------- learning

QString TessalineSetupWindowController::detectTextForMIDIMessage(const QZMIDIMessage &message, int defaultChannel)
{
    const bool onDefault = message.channel() == defaultChannel;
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
    if (text.isEmpty())
        return;
    m_detectMIDIText = text;
    displayChanged();
}

void TessalineSetupWindowController::toggleDetectMIDI()
{
    if (m_detectMIDI)
        stopDetectingMIDI();
    else
        startDetectingMIDI();
    displayChanged();
}

void TessalineSetupWindowController::startDetectingMIDI()
{
    if (!QZMIDIListener::sharedMIDIListener() && m_delegate)
        m_delegate->listenForMIDI();
    if (m_detectMIDI)
        return;
    CTNotificationCenter &center = CTNotificationCenter::defaultCenter();
    const void *key = &m_detectMIDI;
    center.addObserver(key, QLatin1String(QZMIDIPostQueue::kDataReceived), nullptr, [this](const CTNotification &n) {
        if (const auto *message = n.payloadAs<QZMIDIMessage>())
            midiMessageReceived(*message);
    });
    center.addObserver(key, QLatin1String(QZLiveServices::kMIDIInChanged), nullptr, [this](const CTNotification &) {
        if (m_detectMIDI && !QZMIDIListener::sharedMIDIListener())
            toggleDetectMIDI();
    });
    m_detectMIDI = true;
}

void TessalineSetupWindowController::stopDetectingMIDI()
{
    if (!m_detectMIDI)
        return;
    CTNotificationCenter::defaultCenter().removeObserver(&m_detectMIDI);
    m_detectMIDI = false;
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
    CTNotificationCenter::defaultCenter().removeObserver(&m_detectOSC);
    m_detectOSC = false;
    m_detectOSCText.clear();
}

} // namespace tessaline
