#pragma once

#include "platform/CTAttributedString.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace tessaline {

class QZCue;
class QZCueAction;
class QZCueDocument;
class QZCueStructureEditor;
class QZDocumentEditor;

// The inspector's cue side: what the cue, group or sub fields show, and the
// edits typed into them, each through the document editor's undoable
// setters inside the refresh bracket (one undo step per edit). An unchanged
// field registers nothing. Typed "what" and "when" texts stay pending until
// editing ends, the current entry changes or the show saves or closes, and
// then go into the entry they were typed for. Also the list of the cue's actions
// with its undoable add, delete, type and parameter edits.
// Holds the document and editors unretained. Main thread only.
class QZInspectorController
{
public:
    QZInspectorController(QZCueDocument &document, QZDocumentEditor &editor, QZCueStructureEditor &cues);
    ~QZInspectorController();
    QZInspectorController(const QZInspectorController &) = delete;
    QZInspectorController &operator=(const QZInspectorController &) = delete;

    QZCueDocument &document() const { return m_doc; }

    // What the fields show for the current entry of the display mode.
    struct Fields
    {
        bool hasCue = false;
        QString number;
        QString label;
        QString heading;  // "Cue: 1", "Next Cue: 2" live, "Sub: 1", "" for a group
        QString part;     // "Part 2", empty without parts
        bool numberEnabled = true;
        bool timesEnabled = false;
        QString up, down;
        bool cueOnlyFieldsEnabled = false; // delays, follow, link, when
        QString upDelay, downDelay, followon, link;
        std::optional<CTAttributedString> what, when;
        bool cueChecksVisible = false, cueChecksEnabled = false;
        bool block = false, only = false, actionsOnly = false;
        bool subChecksVisible = false;
        bool niMode = false, niLive = false, inhibitive = false, independent = false;
        QString effect;
        QString actionsLabel;
        bool actionsEnabled = false;
    };
    Fields fields() const;

    // The label of a kind: mode -1 is the document's display mode; with
    // forInspector in live mode, "Next Cue:".
    QString cueLabelWithModeForInspector(int mode, bool forInspector) const;
    // The typed number cut to one decimal in cue mode, to a whole number otherwise.
    float cuefieldValueForMode(const QString &text) const;

    // Asked before a typed number replaces another cue; answers OK. Without
    // one, the application's alert asks.
    void setReplaceQuestion(std::function<bool(const QString &message)> ask) { m_askReplace = std::move(ask); }
    // The live window's GO fields follow time edits of the next cue.
    void setGoFieldsHandler(std::function<void()> handler) { m_goFields = std::move(handler); }
    // Opens the action edit sheet for an action (another window's sheet).
    void setActionEditHandler(std::function<void(const std::shared_ptr<QZCueAction> &)> handler)
    {
        m_editAction = std::move(handler);
    }

    // ---- field edits; each answers the text the field shows afterwards ----
    QString cueNumberChanged(const QString &text);
    void cueUpChanged(const QString &text);
    void cueDownChanged(const QString &text);
    void cueUpDelayChanged(const QString &text);
    void cueDownDelayChanged(const QString &text);
    void cueFollowonChanged(const QString &text);
    void cueLinkChanged(const QString &text);
    // Enter in an up (or up delay) field left unchanged copies it into the
    // down time (or delay); true when handled.
    bool enterInUpField(const QString &text);
    bool enterInUpDelayField(const QString &text);

    // ---- "what" and "when" ----
    // Where the typed texts are read back from (the text views).
    void setTextSources(std::function<CTAttributedString()> what, std::function<CTAttributedString()> when)
    {
        m_whatSource = std::move(what);
        m_whenSource = std::move(when);
    }
    // A typed text belongs to the entry shown when typing began: it goes
    // there, whatever is current by the time editing ends.
    void whatDidChange();
    void whenDidChange();
    bool hasPendingText() const { return m_whatneedsupdate || m_whenneedsupdate; }
    void checkTextViewsNeedUpdate();

    // ---- flags ----
    void toggleBlockTracking();
    void toggleDontTrack();
    void toggleCueActionsOnly();
    void toggleNonIntensityMode();
    void toggleNonIntensitySetsLive();
    void toggleInhibitiveMode();
    void toggleIndependentMode();
    void subEffectFieldChanged(const QString &text);

    // ---- preset groups (cues only; not undoable, as the cue list's own) ----
    qint64 numberOfPresets() const;
    QString presetAtIndex(qint64 row) const;
    // The "what" of the group a row names, "does not exist" without one.
    QString presetWhatAtIndex(qint64 row) const;
    // A group already in the list is refused with an alert.
    bool setPresetAtIndex(const QString &text, qint64 row);
    // Group "0" before the selected row, or at the end without one.
    void cueAddPresetGroup(qint64 selectedRow);
    void cueDeletePresetGroup(qint64 selectedRow);
    void movePresetAtIndexToIndex(qint64 from, qint64 to);
    // The cue takes its groups' levels again (one undo step).
    void cueUpdatePresets();

    // ---- cue actions (cue mode only) ----
    qint64 numberOfActions() const;
    std::shared_ptr<QZCueAction> actionAtIndex(qint64 row) const;
    void addCueActionAtIndex(const std::shared_ptr<QZCueAction> &action, qint64 index);
    void deleteCueActionAtIndex(qint64 index);
    void setActionType(const std::shared_ptr<QZCueAction> &action, int type);
    // The kind chosen from the cue-action popup (items from 1) for a row.
    void setActionTypeMenuIndexAtIndex(qint64 row, int menuIndex);
    void setActionParameter(const std::shared_ptr<QZCueAction> &action, const QString &parameter);
    void cueAddAction();
    void cueDeleteAction(qint64 selectedRow);
    void cueEditAction(qint64 selectedRow);
    // The actions list changed (the view reloads).
    void setActionsChangedHandler(std::function<void()> handler) { m_actionsChanged = std::move(handler); }

private:
    std::shared_ptr<QZCue> currentCue() const;
    // The cue time edits go to: the next cue in live mode.
    std::shared_ptr<QZCue> cueBeingEdited() const;
    // One undo step, named for the Edit menu after the cue and what changed.
    template <typename Fn> void edit(const std::shared_ptr<QZCue> &cue, const char *what, Fn fn);
    // One undo group around an edit that has no refresh bracket of its own.
    template <typename Fn> void grouped(const char *name, Fn fn);
    void editTime(const QString &text, QString (QZCue::*current)() const, QString (QZCue::*currentForPart)() const,
                  void (QZDocumentEditor::*setter)(const std::shared_ptr<QZCue> &, qint64, const QString &),
                  bool goFields, const char *what);
    void setCueWhen(const std::shared_ptr<QZCue> &cue, const std::optional<CTAttributedString> &when);
    std::shared_ptr<QZCue> currentSub() const;
    // Changes the current sub (when the current cue is one) under the live
    // state lock, then refreshes the sub buffer.
    template <typename Fn> void changeCurrentSub(Fn change);
    bool askReplace(const QString &message) const;
    void actionsChanged();

    QZCueDocument &m_doc;
    QZDocumentEditor &m_editor;
    QZCueStructureEditor &m_cues;
    bool m_whatneedsupdate = false;
    bool m_whenneedsupdate = false;
    // The entries the pending texts were typed for.
    std::weak_ptr<QZCue> m_whatCue;
    std::weak_ptr<QZCue> m_whenCue;
    std::function<bool(const QString &)> m_askReplace;
    std::function<void()> m_goFields;
    std::function<void(const std::shared_ptr<QZCueAction> &)> m_editAction;
    std::function<CTAttributedString()> m_whatSource;
    std::function<CTAttributedString()> m_whenSource;
    std::function<void()> m_actionsChanged;
};

} // namespace tessaline
