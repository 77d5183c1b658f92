#pragma once

#include "platform/CTError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSaveFile;

namespace tessaline {

class CTUndoManager;

// One open document, standing in for the platform's document framework: its
// file, type and display name ("Untitled", "Untitled 2", ... until it has a
// file), one undo manager, a change count fed by closed undo groups, undo and
// redo, and open, save, save as, save to and revert over the subclass's
// dataOfTypeError and readFromDataOfTypeError.
// Every write goes through QSaveFile: a failed write or commit is reported with
// what failed, keeps the old file whole and leaves the document changed.
// There is no autosave.
// Owns: its undo manager. Touches: the file it reads and writes.
// Main thread only (the list of open documents has a lock of its own).
class CTDocument
{
public:
    enum class ChangeKind { Done, Undone, Redone, Cleared };
    enum class SaveOperation { Save, SaveAs, SaveTo };

    CTDocument();
    virtual ~CTDocument();
    CTDocument(const CTDocument &) = delete;
    CTDocument &operator=(const CTDocument &) = delete;

    // The file (a local path); empty while the document is untitled.
    const QString &fileURL() const { return m_fileURL; }
    void setFileURL(const QString &path);
    const QString &fileType() const { return m_fileType; }
    void setFileType(const QString &type) { m_fileType = type; }
    // The file's name, or "Untitled", then "Untitled 2", ... for this process's
    // untitled documents, numbered the first time each is asked.
    QString displayName() const;
    // The display name, told apart from every document opened before it
    // that shows the same one (two "show.qzcues" of two folders): the second
    // is "show.qzcues (2)", and so on. Names the document where a name must
    // lead to one document (web pages).
    QString distinctDisplayName() const;

    CTUndoManager &undoManager() const { return *m_undoManager; }

    // Changed exactly while the count is not 0.
    void updateChangeCount(ChangeKind kind);
    qint64 changeCount() const { return m_changeCount; }
    bool isDocumentEdited() const { return m_changeCount != 0; }
    // Told after every change of the count (a window marks unsaved changes).
    void setEditedObserver(std::function<void(bool edited)> observer) { m_editedObserver = std::move(observer); }

    // The document's bytes in a type; nullopt (with the error) when they cannot be made.
    virtual std::optional<QByteArray> dataOfTypeError(const QString &type, CTError *error) = 0;
    // Rebuilds the document from bytes of a type; false (with the error) on failure.
    virtual bool readFromDataOfTypeError(const QByteArray &data, const QString &type, CTError *error) = 0;

    // Opening: reads the file, then takes it as the document's file and type.
    bool readFromURLOfTypeError(const QString &path, const QString &type, CTError *error);
    // The same with the contents of another file (a copy saved since): the
    // document takes path as its file.
    bool readContentsOfURLAsURLOfTypeError(const QString &source, const QString &path, const QString &type,
                                           CTError *error);

    // The other open document whose file that path names (by any spelling
    // of it), if any.
    const CTDocument *otherDocumentWithFile(const QString &path) const;

    // Writes the document's data in a type to a file. Save and save as then
    // take the file and type and mark the document unchanged; save to (a copy)
    // changes neither. A file that another open document holds is refused
    // with the reason: two documents never write one file over each other.
    bool saveToURLOfTypeForSaveOperationError(const QString &path, const QString &type, SaveOperation operation,
                                              CTError *error);
    bool saveDocument(CTError *error);
    bool saveDocumentAs(const QString &path, CTError *error);
    bool saveDocumentTo(const QString &path, const QString &type, CTError *error);

    // Reads the file again; on success the undo history is emptied and the
    // document is unchanged. Subclasses that must keep their model on failure
    // override this.
    virtual bool revertToContentsOfURLOfTypeError(const QString &path, const QString &type, CTError *error);
    bool revertDocumentToSaved(CTError *error);

protected:
    // Runs after the bytes of a save are written and before they replace the file.
    virtual void willCommitSave(QSaveFile &) {}
    // Runs once a save of a type has replaced the file (and, for save and
    // save as, the document has taken it); never after a failed write.
    virtual void didSave(const QString & /*type*/, SaveOperation) {}
    // Runs after an edit, undo or redo changed the count (not after a save).
    virtual void contentDidChange() {}
    // The file's bytes; nullopt (with the error) when it cannot be read.
    static std::optional<QByteArray> readFileError(const QString &path, CTError *error);

private:
    std::unique_ptr<CTUndoManager> m_undoManager;
    QString m_fileURL;
    // The bytes of the file m_fileURL led to when it was taken, when that is a
    // link to a name Qt cannot say: a save goes to that file, even when the
    // link has since been made to lead elsewhere.
    QByteArray m_unnameableFile;
    QString m_fileType;
    qint64 m_changeCount = 0;
    std::function<void(bool)> m_editedObserver;
    mutable int m_untitledNumber = 0;
};

} // namespace tessaline
