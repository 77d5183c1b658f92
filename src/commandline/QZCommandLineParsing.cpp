// Execution: the field's text and the doors' strings go to the parser and
// the handlers by one path, one undo group per command.
#include "commandline/QZCommandLineController.h"

#include "document/QZCueDocument.h"
#include "platform/CTUndoManager.h"

namespace tessaline {

namespace {

// Opens one undo group for the lifetime of the object.
class UndoGroup
{
public:
    explicit UndoGroup(CTUndoManager &undo) : m_undo(undo) { m_undo.beginUndoGrouping(); }
    ~UndoGroup() { m_undo.endUndoGrouping(); }
    UndoGroup(const UndoGroup &) = delete;
    UndoGroup &operator=(const UndoGroup &) = delete;

private:
    CTUndoManager &m_undo;
};

} // namespace

void QZCommandLineController::commandFieldChanged()
{
    if (m_state.text.isEmpty())
        return;
    const QString text = m_state.text;
    m_state.echo(text);
    {
        QZCommandHandlers::GatedCommand gate(m_handlers);
        UndoGroup group(m_doc.undoManager());
        // Undo and Redo name the command as it was typed.
        m_doc.undoManager().setActionName(text);
        m_handlers.parseCommandLine(text);
    }
    setCommandFieldString(QString());
    m_state.echo(std::nullopt);
    m_state.commandState = kEmpty;
}

void QZCommandLineController::interpretExternalCommandString(const QString &text)
{
    for (const QString &piece : text.split(u';'))
        doExternalCommandString(standardizeExternalCommandString(piece));
}

void QZCommandLineController::doExternalCommandString(const QString &text)
{
    setCommandStateWithString(text);
    m_handlers.parseCommandForChannels(text);
    QZCommandHandlers::GatedCommand gate(m_handlers);
    UndoGroup group(m_doc.undoManager());
    m_handlers.parseCommandLine(text);
}

} // namespace tessaline
