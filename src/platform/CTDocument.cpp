/*
 * Ties a document to its file: reading, saving, reverting, naming, counting changes and keeping
 * other holders of the same file from being overwritten. Reads and saves set m_fileURL before the
 * subclass's reader or writer runs and put it back on failure. Closed undo groups, undos and redos
 * arrive through the undo manager's observer and move the change count, which a save or revert
 * clears. Two process-wide tables, each with its own mutex, list the living documents and the
 * files they hold; no function here takes both mutexes at once.
 */
#include "platform/CTDocument.h"

#include "platform/CTDocumentFileLocks.h"
#include "platform/CTFileLock.h"
#include "platform/CTSafeFile.h"
#include "platform/LocalFileNames.h"
#include "platform/CTUndoManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tessaline {

namespace {

std::atomic<int> g_untitledCount{0};

// Every document that exists, to tell which one holds a file.
std::mutex g_documentsLock;
// Plain pointers, not owned: the constructor adds them and the destructor removes them. They stay
// in order of creation, which distinctDisplayName depends on.
std::vector<const CTDocument *> g_documents;

// Whether two paths name one file: the same path once cleaned, or the same
// file reached through links.
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath()))
        return true;
    // The canonical path is empty for a file that does not exist; without the check, two different
    // missing files would count as one.
    const QString canonical = first.canonicalFilePath();
    return !canonical.isEmpty() && canonical == second.canonicalFilePath();
}

// The file each document read or saved, its lock when taken, else who
// holds it.
struct FileHold
{
    // The file last read or saved, which fileHeldElsewhere compares with the document's present
    // one before it answers.
    QString file;
    std::unique_ptr<CTFileLock> lock;
    QString heldElsewhere;
};
std::atomic<bool> g_fileLocking{false};
std::mutex g_fileHoldsLock;
std::map<const CTDocument *, FileHold> g_fileHolds;

bool holdsLockOf(const CTDocument *document, const QString &path)
{
    // The mutex is not recursive, so callers must not already hold it.
    const std::lock_guard guard(g_fileHoldsLock);
    const auto it = g_fileHolds.find(document);
    return it != g_fileHolds.end() && it->second.lock && sameFile(it->second.lock->file(), path);
}

// The document has the file now: its lock is taken (kept when it holds it
// already, or the one given), or who holds it is learnt.
void holdFile(const CTDocument *document, const QString &file, std::unique_ptr<CTFileLock> taken = nullptr)
{
    if (!g_fileLocking)
        return;
    std::unique_ptr<CTFileLock> lock = std::move(taken);
    // Runs before the guard below, because holdsLockOf takes the same mutex. No new lock is tried
    // when this document already has one on the file.
    if (!lock && !file.isEmpty() && !holdsLockOf(document, file))
        lock = std::make_unique<CTFileLock>(file);
    const std::lock_guard guard(g_fileHoldsLock);
    FileHold &hold = g_fileHolds[document];
    hold.file = file;
    // Nothing new was tried, so the lock and the holder's name from before stay as they are.
    if (!lock)
        return;
    hold.heldElsewhere = lock->heldElsewhere();
    // The holder's name is copied first, since the lock may be moved away here. A lock that was
    // not taken is dropped, and a null lock is how holdsLockOf knows that the file is not ours.
    hold.lock = lock->isTaken() ? std::move(lock) : nullptr;
}

void setError(CTError *error, const QString &description, const QString &reason)
{
    // Callers may pass no error object; they then learn of the failure from the return value
    // alone.
    if (!error)
        return;
    error->domain = QString::fromLatin1(kCTDocumentErrorDomain);
    error->code = kCTDocumentErrorParam;
    error->localizedDescription = description;
    error->localizedFailureReason = reason;
}

} // namespace

void setDocumentFileLocking(bool on)
{
    // Only sets the flag. A document read while it was off gets its hold at a later read or save,
    // and holds already taken stay when it is turned off.
    g_fileLocking = on;
}

QString fileHeldElsewhere(const CTDocument &document)
{
    const std::lock_guard guard(g_fileHoldsLock);
    const auto it = g_fileHolds.find(&document);
    // What was learnt applies to one file only, so a document that has since forgotten or changed
    // its file gets an empty answer.
    if (it == g_fileHolds.end() || document.fileURL().isEmpty() || !sameFile(it->second.file, document.fileURL()))
        return QString();
    return it->second.heldElsewhere;
}

CTDocument::CTDocument() : m_undoManager(std::make_unique<CTUndoManager>())
{
    {
        const std::lock_guard guard(g_documentsLock);
        g_documents.push_back(this);
    }
    m_undoManager->setChangeObserver([this](CTUndoManager::Change change) {
        switch (change) {
        case CTUndoManager::Change::GroupClosed:
            updateChangeCount(ChangeKind::Done);
            break;
        case CTUndoManager::Change::Undone:
            updateChangeCount(ChangeKind::Undone);
            break;
        case CTUndoManager::Change::Redone:
            updateChangeCount(ChangeKind::Redone);
            break;
        }
    });
}

CTDocument::~CTDocument()
{
    {
        const std::lock_guard guard(g_documentsLock);
        g_documents.erase(std::remove(g_documents.begin(), g_documents.end(), this), g_documents.end());
    }
    {
        const std::lock_guard guard(g_fileHoldsLock);
        g_fileHolds.erase(this);
    }
    // The observer captures this, so it is detached before the members it would use are destroyed.
    m_undoManager->setChangeObserver({});
}

QString CTDocument::displayName() const
{
    if (!m_fileURL.isEmpty())
        return QFileInfo(m_fileURL).fileName();
    // The number is given out when the name is first asked for and then kept: the first such
    // document is "Untitled", the next "Untitled 2".
    if (m_untitledNumber == 0)
        m_untitledNumber = ++g_untitledCount;
    return m_untitledNumber == 1 ? QStringLiteral("Untitled") : QStringLiteral("Untitled %1").arg(m_untitledNumber);
}

QString CTDocument::distinctDisplayName() const
{
    const QString name = displayName();
    int same = 0;
    {
        const std::lock_guard guard(g_documentsLock);
        for (const CTDocument *document : g_documents) {
            // Only documents created earlier count, so the third one named "Show" becomes "Show
            // (3)" while the first keeps the bare name.
            if (document == this)
                break;
            if (document->displayName() == name)
                ++same;
        }
    }
    return same == 0 ? name : QStringLiteral("%1 (%2)").arg(name).arg(same + 1);
}

void CTDocument::updateChangeCount(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Done:
    case ChangeKind::Redone:
        ++m_changeCount;
        break;
    case ChangeKind::Undone:
        // The count can go below zero: one undo straight after a save takes it from 0 to -1.
        --m_changeCount;
        break;
    case ChangeKind::Cleared:
        m_changeCount = 0;
        break;
    }
    if (m_editedObserver)
        m_editedObserver(isDocumentEdited());
    // Clearing marks a save or revert, not an edit, so contentDidChange is not called for it.
    if (kind != ChangeKind::Cleared)
        contentDidChange();
}

void CTDocument::setFileURL(const QString &path)
{
    // Setting the same path again keeps a link target that is already recorded; otherwise the
    // target is looked up for the new path.
    if (path != m_fileURL || m_unnameableFile.isEmpty())
        m_unnameableFile = unnameableLinkTarget(path);
    m_fileURL = path;
}

std::optional<QByteArray> CTDocument::readFileError(const QString &path, CTError *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("The file \u201c%1\u201d could not be opened.").arg(QFileInfo(path).fileName()),
                 file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll cannot report a failure itself, and bytes cut short by one must not pass for the
    // whole file. An empty file is a success with no bytes.
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("The file \u201c%1\u201d could not be read.").arg(QFileInfo(path).fileName()),
                 file.errorString());
        return std::nullopt;
    }
    return bytes;
}

bool CTDocument::readFromURLOfTypeError(const QString &path, const QString &type, CTError *error)
{
    return readContentsOfURLAsURLOfTypeError(path, path, type, error);
}

bool CTDocument::readContentsOfURLAsURLOfTypeError(const QString &source, const QString &path, const QString &type,
                                                   CTError *error)
{
    // The bytes come from source, while the document takes path as its file. Nothing in the
    // document has changed yet if reading fails.
    const auto bytes = readFileError(source, error);
    if (!bytes)
        return false;
    // The reader may look at the file (and forget it, for imports).
    const QString previousFile = m_fileURL;
    const QString previousType = m_fileType;
    m_fileURL = path;
    m_fileType = type;
    if (!readFromDataOfTypeError(*bytes, type, error)) {
        m_fileURL = previousFile;
        m_fileType = previousType;
        return false;
    }
    // Recorded only after the reader has succeeded, so a failed read leaves the earlier link
    // target and file hold in place.
    m_unnameableFile = unnameableLinkTarget(path);
    holdFile(this, path);
    return true;
}

const CTDocument *CTDocument::otherDocumentWithFile(const QString &path) const
{
    if (path.isEmpty())
        return nullptr;
    const std::lock_guard guard(g_documentsLock);
    // m_fileURL is read directly and may be empty for an untitled document, which can never match.
    for (const CTDocument *document : g_documents)
        if (document != this && !document->m_fileURL.isEmpty() && sameFile(document->m_fileURL, path))
            return document;
    return nullptr;
}

bool CTDocument::saveToURLOfTypeForSaveOperationError(const QString &path, const QString &type,
                                                      SaveOperation operation, CTError *error)
{
    // Written over, the other document's file would no longer hold what
    // that document shows, and its next save would undo this one unseen.
    if (const CTDocument *holder = otherDocumentWithFile(path)) {
        setError(error, QStringLiteral("The file \u201c%1\u201d could not be saved.").arg(QFileInfo(path).fileName()),
                 QStringLiteral("\u201c%1\u201d is open in another window. Close it there first, or choose "
                                "another name.")
                     .arg(holder->displayName()));
        return false;
    }
    // Another console holds the file: its saves would undo this one's, and
    // this one's its (a show open read-only here is saved under another name).
    std::unique_ptr<CTFileLock> claim;
    // The claim lives until this call returns unless it is handed to holdFile below. A file this
    // document has already locked needs no second lock.
    if (g_fileLocking && !holdsLockOf(this, path)) {
        claim = std::make_unique<CTFileLock>(path);
        // Only a known holder stops the save; a lock that failed without naming one does not.
        if (!claim->heldElsewhere().isEmpty()) {
            setError(error, QStringLiteral("The file \u201c%1\u201d could not be saved.").arg(QFileInfo(path).fileName()),
                     QStringLiteral("It is open in another Tessaline (%1), which saves it. Save this show under "
                                    "another name.")
                         .arg(claim->heldElsewhere()));
            return false;
        }
    }
    // The writer may record the file it writes to (a save as names it).
    const QString previousFile = m_fileURL;
    // SaveTo writes a copy, so the document keeps its own file, type, change count and hold.
    if (operation != SaveOperation::SaveTo)
        m_fileURL = path;
    const auto data = dataOfTypeError(type, error);
    if (!data) {
        m_fileURL = previousFile;
        return false;
    }
    const auto beforeCommit = [this](QSaveFile &file) { willCommitSave(file); };
    // Compared with previousFile because m_fileURL may already be the new path. When the
    // document's own file has a recorded link target, the bytes go to that target instead of the
    // path.
    const bool toOpenedFile = path == previousFile && !m_unnameableFile.isEmpty();
    if (!(toOpenedFile ? writeLocalFileSafely(m_unnameableFile, *data, error, beforeCommit)
                       : writeFileSafely(path, *data, error, beforeCommit))) {
        // The type, hold and change count are still untouched here, so the file is all that has to
        // be put back.
        m_fileURL = previousFile;
        return false;
    }
    if (operation != SaveOperation::SaveTo && !toOpenedFile)
        m_unnameableFile = unnameableLinkTarget(path);
    if (operation != SaveOperation::SaveTo) {
        m_fileType = type;
        // There is no claim when locking is off or the lock was already held, and the existing
        // hold then stays.
        if (claim)
            holdFile(this, path, std::move(claim));
        updateChangeCount(ChangeKind::Cleared);
    }
    // Runs for SaveTo as well, after the state above is settled, so it must use the operation to
    // tell a copy from a real save.
    didSave(type, operation);
    return true;
}

bool CTDocument::saveDocument(CTError *error)
{
    if (m_fileURL.isEmpty()) {
        setError(error, QStringLiteral("The document \u201c%1\u201d could not be saved.").arg(displayName()),
                 QStringLiteral("It has no file yet; save it under a name first."));
        return false;
    }
    return saveToURLOfTypeForSaveOperationError(m_fileURL, m_fileType, SaveOperation::Save, error);
}

bool CTDocument::saveDocumentAs(const QString &path, CTError *error)
{
    return saveToURLOfTypeForSaveOperationError(path, m_fileType, SaveOperation::SaveAs, error);
}

bool CTDocument::saveDocumentTo(const QString &path, const QString &type, CTError *error)
{
    return saveToURLOfTypeForSaveOperationError(path, type, SaveOperation::SaveTo, error);
}

bool CTDocument::revertToContentsOfURLOfTypeError(const QString &path, const QString &type, CTError *error)
{
    // A file that cannot be read leaves the contents alone, and any failure on this line keeps the
    // undo history and change count.
    const auto bytes = readFileError(path, error);
    if (!bytes || !readFromDataOfTypeError(*bytes, type, error))
        return false;
    // The old actions belong to contents that have just been replaced, so they go before the
    // document is marked unchanged.
    m_undoManager->removeAllActions();
    updateChangeCount(ChangeKind::Cleared);
    return true;
}

bool CTDocument::revertDocumentToSaved(CTError *error)
{
    if (m_fileURL.isEmpty()) {
        setError(error, QStringLiteral("The document \u201c%1\u201d could not be reverted.").arg(displayName()),
                 QStringLiteral("It has never been saved."));
        return false;
    }
    return revertToContentsOfURLOfTypeError(m_fileURL, m_fileType, error);
}

} // namespace tessaline
