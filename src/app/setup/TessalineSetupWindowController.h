#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace tessaline {

class CTXMLObject;
class QZCueDocument;
class QZDocumentPlayback;
class QZFadeBuffer;
class QZFaderList;
class QZOSCDestinations;
class QZMIDIActions;
class QZMIDIMessage;
class QZOSCActions;
class QZShowRemoteControl;
class TessalineAppDelegate;

// What the console setup window of one show does, without its widgets: each
// field's action calls the show's own (mostly undoable) operation, the user
// subindices and the MIDI and OSC action tables are edited here, and "detect"
// learns the next MIDI or OSC message into a text from which a new action
// row is made. Adding an action row is undoable, like the other edits.
// Received messages are observed on the main thread (the notifications are
// posted there), so the learn handlers only store the text and tell the
// window.
// Main thread.
class TessalineSetupWindowController
{
public:
    // remote: asked each time for the show's remote control (its MIDI and
    // OSC tables); while there is none the action pages are empty. delegate: switches MIDI in and OSC in
    // on for learning (none in tests that switch them themselves).
    using RemoteControl = std::function<QZShowRemoteControl *()>;
    TessalineSetupWindowController(QZCueDocument &document, RemoteControl remote, TessalineAppDelegate *delegate);
    ~TessalineSetupWindowController();
    TessalineSetupWindowController(const TessalineSetupWindowController &) = delete;
    TessalineSetupWindowController &operator=(const TessalineSetupWindowController &) = delete;

    QZCueDocument &cueDocument() const { return m_document; }
    QZMIDIActions *midiActions() const;
    QZOSCActions *oscActions() const;
    // The show's playback (its output profiles and faders), asked each time;
    // without it the profile and fader pages are empty.
    void setPlayback(std::function<QZDocumentPlayback *()> playback) { m_playback = std::move(playback); }
    QZFaderList *faderList() const;
    QZOSCDestinations &oscDestinations() const { return *m_oscDestinations; }

    // Told whenever what the window shows changed (a learned message, an
    // added or removed row, an undo of one).
    void setDisplayChangedHandler(std::function<void()> handler) { m_displayChanged = std::move(handler); }

    // ---- fields ----
    void showChanged(const QString &text);
    void venueChanged(const QString &text);
    void designerChanged(const QString &text);
    void defaultFadeFieldChanged(const QString &text);
    void defaultDownFadeFieldChanged(const QString &text);
    void defaultDelayFieldChanged(const QString &text);
    void sub4ImportFieldChanged(const QString &text);
    void levelBumpFieldChanged(const QString &text);
    // Capped at 2048; nothing when the patch is locked (the show says so) or
    // the count is the present one. True when the count changed.
    bool numberOfChannelsChanged(const QString &text);
    void patchLockedChanged();
    void useAlternatePatchChanged();
    void patchOneToOne();
    void resetPatch();
    void clearPatch();
    // The main and alternate patch copied onto the other, or removed.
    void copyMainPatch();
    void copyAltPatch();
    void removeMainPatch();
    void removeAltPatch();
    void cueListRowHeightChanged(const QString &text);
    void cueListLeftMarginChanged(const QString &text);
    void trackSheetCueColumnAfterChannelsChanged(const QString &text);
    void numberOfTranslationsChanged(const QString &text);

    // ---- user subindices ----
    void addSubchannel();
    void addSubindexTitle(qint64 subindex, const QString &title);
    // Row 0 is never deleted.
    void deleteSubchannel(int row);

    // ---- MIDI and OSC actions ----
    void addMIDIAction();
    void deleteMIDIAction(int row);
    void testMIDIAction(int row);
    void addOSCAction();
    void deleteOSCAction(int row);
    void testOSCAction(int row);
    // Cell edits (column 0: the MIDI message text or the OSC address; 1: the
    // command) and row moves (from, to as a drop row: to - 1 when after
    // from), each one undo step kept in the show. False for a row that is
    // not there. The first matching row wins, so the order matters.
    bool setMIDIActionValue(int column, int row, const QString &text);
    bool setOSCActionValue(int column, int row, const QString &text);
    bool moveMIDIAction(int from, int to);
    bool moveOSCAction(int from, int to);
    // A zero-velocity note row made from the detect field's text.
    void addNoteToZeroVelocityMIDIAction();

    // ---- OSC destinations (undoable, kept in the show) ----
    void addOSCDestination();
    void deleteOSCDestination(int row);
    void addBackupConsoleDestination();
    void setOSCDestinationValue(const QVariant &value, const QString &column, int row);

    // ---- faders ----
    void setFadersAllowLiveChange(bool on);
    void setFadersMidiEnabled(bool on);
    void setFadersOSCEnabled(bool on);
    void setFadersConvertPrevToBump(bool on);
    // Nothing without a row; the show is marked changed either way.
    void removeSelectedFaderConfiguration(int row);

    // ---- files ----
    // Each import replaces the table as one undo step; a file that cannot be
    // read or is not of the table's kind is refused with an alert and
    // changes nothing. Exports answer false (writing nothing) when there is
    // nothing to write: no translations, the default profiles.
    bool importChannelTranslations(const QString &path);
    bool exportChannelTranslations(const QString &path) const;
    bool importProfiles(const QString &path);
    bool exportProfiles(const QString &path) const;
    bool importMIDIActions(const QString &path);
    bool exportMIDIActions(const QString &path) const;
    bool importOSCActions(const QString &path);
    bool exportOSCActions(const QString &path) const;
    bool canExportChannelTranslations() const;
    bool canExportProfiles() const;
    // A text the output profiles can be read from: per universe (separated by
    // ",U,") address=profile pairs or 512 numbers, or nothing.
    static bool isProfilesText(const QString &text);

    // ---- learning ("detect") ----
    void toggleDetectMIDI();
    void startDetectingMIDI();
    void stopDetectingMIDI();
    bool isDetectingMIDI() const { return m_detectMIDI; }
    void toggleDetectOSC();
    void startDetectingOSC();
    void stopDetectingOSC();
    bool isDetectingOSC() const { return m_detectOSC; }
    const QString &detectMIDIText() const { return m_detectMIDIText; }
    void setDetectMIDIText(const QString &text) { m_detectMIDIText = text; }
    const QString &detectOSCText() const { return m_detectOSCText; }
    void setDetectOSCText(const QString &text) { m_detectOSCText = text; }
    // The text of a MIDI action a received message stands for; empty for a
    // message that cannot trigger one (a note on with velocity 0, a control
    // change off the listener's channel).
    static QString detectTextForMIDIMessage(const QZMIDIMessage &message, int defaultChannel);

private:
    void displayChanged();
    void storeActions();
    void registerRowUndo(bool osc, int row);
    // The table as the show file keeps it, and back; an undo step that puts
    // back `before` (its redo the table as it is then).
    std::shared_ptr<CTXMLObject> tableXML(bool osc) const;
    void restoreTable(bool osc, const CTXMLObject &xml);
    int numberOfActions(bool osc) const;
    bool moveAction(bool osc, int from, int to);
    void deleteAction(bool osc, int row);
    // A new row from the detect field's text; of the given type when one is given.
    void addMIDIActionOfType(std::optional<int> type);
    void registerTableUndo(bool osc, std::shared_ptr<CTXMLObject> before, const QString &name);
    void midiMessageReceived(const QZMIDIMessage &message);
    void reloadOSCDestinations();
    void fadersChanged();
    void setFaderOption(void (QZFaderList::*set)(bool), bool on);
    QZFadeBuffer *fadeBuffer() const;

    QZCueDocument &m_document;
    QZShowRemoteControl *remote() const { return m_remote ? m_remote() : nullptr; }

    RemoteControl m_remote;
    std::function<QZDocumentPlayback *()> m_playback;
    std::unique_ptr<QZOSCDestinations> m_oscDestinations;
    TessalineAppDelegate *m_delegate;
    std::function<void()> m_displayChanged;
    bool m_detectMIDI = false;
    bool m_detectOSC = false;
    QString m_detectMIDIText;
    QString m_detectOSCText;
};

} // namespace tessaline
