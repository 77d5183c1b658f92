/*
 * Passes remote command-line operations on to the show's QZCommandLineController. Text, numbers
 * and record commands go straight to the controller, marking runs through a short-lived
 * QZEditActions, and field edits go to the document, its editor or the cue itself. Nothing is
 * cached between calls, so each one works on the command line as it stands at that moment.
 */
#include "app/QZRemoteCommandLineAdapter.h"

#include "commandline/QZCommandLineController.h"
#include "commandline/QZDocumentEditor.h"
#include "commandline/QZEditActions.h"
#include "cues/QZCue.h"
#include "document/QZCueDocument.h"
#include "platform/CTUndoManager.h"

namespace tessaline {

void QZRemoteCommandLineAdapter::addCharacterFromOSCStringToCommandLine(const QString &text)
{
    m_cl.addCharacterFromOSCStringToCommandLine(text);
}

void QZRemoteCommandLineAdapter::interpretExternalCommandString(const QString &text)
{
    m_cl.interpretExternalCommandString(text);
}

void QZRemoteCommandLineAdapter::doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(const QString &text, int mode,
                                                                                      bool hiliteOnly, bool overwrite,
                                                                                      bool skipSubs)
{
    m_cl.doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(text, mode, hiliteOnly, overwrite, skipSubs);
}

void QZRemoteCommandLineAdapter::replaceNumberAtEndOfCommandLine(qint64 number)
{
    m_cl.replaceNumberAtEndOfCommandLine(number);
}

std::shared_ptr<QZCue> QZRemoteCommandLineAdapter::currentCueForCommand() const
{
    return m_cl.currentCueForCommand();
}

QString QZRemoteCommandLineAdapter::lastCommand() const
{
    return m_cl.document().lastCommand();
}

void QZRemoteCommandLineAdapter::markSelected()
{
    QZEditActions(m_cl).perform(QZEditActions::Action::MarkSelected);
}

void QZRemoteCommandLineAdapter::unmarkSelected()
{
    QZEditActions(m_cl).perform(QZEditActions::Action::UnmarkSelected);
}

void QZRemoteCommandLineAdapter::unmarkLiveCue()
{
    m_cl.editor().unmarkLiveCue();
}

void QZRemoteCommandLineAdapter::deltaLevels(double delta)
{
    m_cl.deltaLevelsSwapPanTiltUndoable(delta, false, false);
}

// Picks the edit by exact, case-sensitive field name. Any other name changes nothing and reports
// nothing. Uptime and downtime apply to part 1 of the cue.
void QZRemoteCommandLineAdapter::setCueField(const std::shared_ptr<QZCue> &cue, const QString &field,
                                             const QString &value)
{
    QZCueDocument &doc = m_cl.document();
    QZDocumentEditor &editor = m_cl.editor();
    if (field == QLatin1String("what")) {
        doc.setCueWhat(cue, CTAttributedString(value));
    } else if (field == QLatin1String("when")) {
        // The old value is captured before setWhen() replaces it, or undo would have nothing to
        // put back. The closure also holds the cue by shared pointer, which keeps the raw target
        // pointer valid as long as the undo step exists. The cue must not be null here.
        doc.undoManager().registerUndoWithTarget(cue.get(), [cue, old = cue->when()] { cue->setWhen(old); });
        cue->setWhen(CTAttributedString(value));
    } else if (field == QLatin1String("uptime")) {
        editor.setCuePartUptimeObject(cue, 1, value);
    } else if (field == QLatin1String("downtime")) {
        editor.setCuePartDowntimeObject(cue, 1, value);
    } else if (field == QLatin1String("follow")) {
        editor.setCueFollowObject(cue, value);
    }
}

} // namespace tessaline
