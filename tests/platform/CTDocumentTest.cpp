#include "platform/CTDocument.h"
#include "platform/CTDocumentFileLocks.h"
#include "platform/CTFileLock.h"
#include "platform/CTSafeFile.h"
#include "platform/CTUndoManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using namespace tessaline;

namespace {

// A document whose model is one text; "bad" data does not read.
class TextDocument : public CTDocument
{
public:
    QString text;
    bool stopBeforeCommit = false;

    std::optional<QByteArray> dataOfTypeError(const QString &type, CTError *error) override
    {
        if (type != QLatin1String("txt")) {
            if (error)
                error->code = kCTDocumentErrorParam;
            return std::nullopt;
        }
        return text.toUtf8();
    }
    bool readFromDataOfTypeError(const QByteArray &data, const QString &type, CTError *error) override
    {
        if (type != QLatin1String("txt") || data == "bad") {
            if (error)
                error->code = kCTDocumentErrorParam;
            return false;
        }
        text = QString::fromUtf8(data);
        return true;
    }
    // An undoable edit, one group.
    void edit(const QString &newText)
    {
        const QString old = text;
        undoManager().beginUndoGrouping();
        undoManager().registerUndoWithTarget(this, [this, old] { edit(old); });
        undoManager().endUndoGrouping();
        text = newText;
    }

protected:
    void willCommitSave(QSaveFile &file) override
    {
        if (stopBeforeCommit)
            file.cancelWriting();
    }
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(CTDocument, UntitledDocumentsAreNumberedAndNamedAfterTheirFile)
{
    TextDocument first, second;
    const QString a = first.displayName();
    const QString b = second.displayName();
    EXPECT_TRUE(a.startsWith(QLatin1String("Untitled")));
    EXPECT_NE(a, b);
    EXPECT_EQ(first.displayName(), a); // asked again, the same
    first.setFileURL(QStringLiteral("/tmp/My Show.qzcues"));
    EXPECT_EQ(first.displayName(), QStringLiteral("My Show.qzcues"));
}

TEST(CTDocument, ChangeCountFollowsUndoGroupsUndoRedoAndSave)
{
    TextDocument doc;
    doc.undoManager().setGroupsByEvent(false);
    EXPECT_FALSE(doc.isDocumentEdited());
    doc.edit(QStringLiteral("one"));
    EXPECT_TRUE(doc.isDocumentEdited());
    doc.undoManager().undo();
    EXPECT_FALSE(doc.isDocumentEdited());
    doc.undoManager().redo();
    EXPECT_TRUE(doc.isDocumentEdited());
    doc.updateChangeCount(CTDocument::ChangeKind::Cleared);
    EXPECT_FALSE(doc.isDocumentEdited());
    doc.undoManager().undo(); // undoing past the saved state changes the show again
    EXPECT_TRUE(doc.isDocumentEdited());
}

TEST(CTDocument, SaveAsSaveToAndSaveAndOpen)
{
    QTemporaryDir dir;
    TextDocument doc;
    doc.setFileType(QStringLiteral("txt"));
    doc.undoManager().setGroupsByEvent(false);
    doc.edit(QStringLiteral("hello"));
    CTError error;
    EXPECT_FALSE(doc.saveDocument(&error)); // untitled: no file to save to
    EXPECT_FALSE(error.localizedDescription.isEmpty());

    const QString path = dir.filePath(QStringLiteral("show.txt"));
    ASSERT_TRUE(doc.saveDocumentAs(path, &error));
    EXPECT_EQ(doc.fileURL(), path);
    EXPECT_FALSE(doc.isDocumentEdited());
    EXPECT_EQ(fileBytes(path), QByteArray("hello"));

    // A copy leaves the document's file and its changed state alone.
    doc.edit(QStringLiteral("copy"));
    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    ASSERT_TRUE(doc.saveDocumentTo(copy, QStringLiteral("txt"), &error));
    EXPECT_EQ(doc.fileURL(), path);
    EXPECT_TRUE(doc.isDocumentEdited());
    EXPECT_EQ(fileBytes(copy), QByteArray("copy"));

    ASSERT_TRUE(doc.saveDocument(&error));
    EXPECT_EQ(fileBytes(path), QByteArray("copy"));

    TextDocument opened;
    ASSERT_TRUE(opened.readFromURLOfTypeError(path, QStringLiteral("txt"), &error));
    EXPECT_EQ(opened.text, QStringLiteral("copy"));
    EXPECT_EQ(opened.fileURL(), path);
    EXPECT_EQ(opened.fileType(), QStringLiteral("txt"));
    EXPECT_FALSE(opened.isDocumentEdited());
}

// File locking on, as in the program, while it lives.
struct FileLocking
{
    FileLocking() { setDocumentFileLocking(true); }
    ~FileLocking() { setDocumentFileLocking(false); }
};

// Leaves beside the file the lock a process that has ended (a crash) left.
void leaveLockOfEndedProcess(const QString &path)
{
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const QString lockPath = CTFileLock::lockPathForFile(path);
    QByteArray contents;
    {
        QLockFile left(lockPath);
        ASSERT_TRUE(left.tryLock(0)) << lockPath.toStdString();
        QFile lockFile(lockPath);
        ASSERT_TRUE(lockFile.open(QIODevice::ReadOnly));
        contents = lockFile.readAll();
        left.unlock();
    }
    contents = QByteArray::number(deadPid) + contents.mid(contents.indexOf('\n'));
    QFile stale(lockPath);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly) && stale.write(contents) == contents.size());
}

// With file locking on, a file another process holds opens read-only:
// saving it, or a copy onto it, is refused saying who holds it, and the
// file keeps its bytes; saved under another name, the document holds that
// file. A closed document, or one saved under another name, lets its file go.
TEST(CTDocument, AFileAnotherProcessHoldsOpensReadOnlyAndIsNeverWrittenOver)
{
    const FileLocking locking;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show.txt"));
    const QString type = QStringLiteral("txt");
    CTError error;
    {
        TextDocument first;
        first.setFileType(type);
        first.text = QStringLiteral("saved");
        ASSERT_TRUE(first.saveDocumentAs(path, &error));
        EXPECT_TRUE(QFileInfo::exists(CTFileLock::lockPathForFile(path)));
    }
    EXPECT_FALSE(QFileInfo::exists(CTFileLock::lockPathForFile(path))) << "a closed document lets its file go";
    {
        const CTFileLock other(path); // another console's
        ASSERT_TRUE(other.isTaken());
        TextDocument doc;
        doc.undoManager().setGroupsByEvent(false);
        ASSERT_TRUE(doc.readFromURLOfTypeError(path, type, &error));
        const QString holder = QStringLiteral("process %1 on").arg(QCoreApplication::applicationPid());
        EXPECT_TRUE(fileHeldElsewhere(doc).startsWith(holder)) << fileHeldElsewhere(doc).toStdString();
        doc.edit(QStringLiteral("mine"));
        EXPECT_FALSE(doc.saveDocument(&error));
        EXPECT_TRUE(error.localizedFailureReason.contains(holder)) << error.localizedFailureReason.toStdString();
        EXPECT_FALSE(doc.saveDocumentTo(path, type, &error));
        EXPECT_EQ(fileBytes(path), QByteArray("saved"));

        const QString mine = dir.filePath(QStringLiteral("mine.txt"));
        ASSERT_TRUE(doc.saveDocumentAs(mine, &error));
        EXPECT_TRUE(fileHeldElsewhere(doc).isEmpty());
        EXPECT_FALSE(CTFileLock(mine).heldElsewhere().isEmpty()) << "the document holds its new file";
    }

    // Saved under another name, the lock moves with the document.
    {
        TextDocument doc;
        ASSERT_TRUE(doc.readFromURLOfTypeError(path, type, &error));
        ASSERT_TRUE(QFileInfo::exists(CTFileLock::lockPathForFile(path)));
        const QString renamed = dir.filePath(QStringLiteral("renamed.txt"));
        ASSERT_TRUE(doc.saveDocumentAs(renamed, &error));
        EXPECT_FALSE(QFileInfo::exists(CTFileLock::lockPathForFile(path))) << "the old file is let go";
        EXPECT_TRUE(CTFileLock(path).isTaken());
        EXPECT_FALSE(CTFileLock(renamed).heldElsewhere().isEmpty()) << "the new file is held";
    }

    // The same file reached through a link is held as one.
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(path, link));
    {
        const CTFileLock other(path);
        TextDocument doc;
        ASSERT_TRUE(doc.readFromURLOfTypeError(link, type, &error));
        EXPECT_FALSE(fileHeldElsewhere(doc).isEmpty());
    }
}

// Whatever the file's name, up to the longest a file can be saved under
// (its save writes a file of the name and 7 more bytes first), its lock
// says who holds it, and one left by a process that has ended (a crash) is
// taken over: the file opens to be saved, never read-only for good.
TEST(CTDocument, ALockLeftByACrashIsTakenOverWhateverTheNameLength)
{
    const FileLocking locking;
    QTemporaryDir dir;
    const QString type = QStringLiteral("txt");
    const QString suffix = QStringLiteral(".qzcues");
    const QStringList names = {
        QStringLiteral("show") + suffix,
        QString(238, u'L') + suffix, // 245 bytes
        QString(241, u'L') + suffix, // 248 bytes
        QString(120, QChar(0x00E9)) + suffix, // 247 bytes of two-byte characters
        QStringLiteral("\U0001F3AD").repeated(60) + suffix, // 247 bytes of four-byte characters
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("saved") == 5);
        }
        const QString lockPath = CTFileLock::lockPathForFile(path);
        EXPECT_EQ(QFileInfo(lockPath).path(), dir.path());
        CTError error;
        {
            const CTFileLock other(path);
            ASSERT_TRUE(other.isTaken()) << "the lock of a name this long can be taken";
            TextDocument doc;
            ASSERT_TRUE(doc.readFromURLOfTypeError(path, type, &error));
            EXPECT_FALSE(fileHeldElsewhere(doc).isEmpty());
        }
        leaveLockOfEndedProcess(path);
        TextDocument after;
        ASSERT_TRUE(after.readFromURLOfTypeError(path, type, &error));
        EXPECT_TRUE(fileHeldElsewhere(after).isEmpty()) << fileHeldElsewhere(after).toStdString();
        after.text = QStringLiteral("after");
        EXPECT_TRUE(after.saveDocument(&error)) << error.localizedFailureReason.toStdString();
        EXPECT_EQ(fileBytes(path), QByteArray("after"));
    }
}

TEST(CTDocument, FailedWritesKeepTheOldFileAndTheChangedState)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show.txt"));
    TextDocument doc;
    doc.setFileType(QStringLiteral("txt"));
    doc.undoManager().setGroupsByEvent(false);
    doc.text = QStringLiteral("saved");
    CTError error;
    ASSERT_TRUE(doc.saveDocumentAs(path, &error));

    doc.edit(QStringLiteral("lost?"));
    doc.stopBeforeCommit = true;
    error = {};
    EXPECT_FALSE(doc.saveDocument(&error));
    EXPECT_FALSE(error.localizedDescription.isEmpty());
    EXPECT_EQ(fileBytes(path), QByteArray("saved"));
    EXPECT_TRUE(doc.isDocumentEdited());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("show.txt")}); // no leftovers

    // A folder that does not exist, and a type the document cannot write.
    doc.stopBeforeCommit = false;
    const QString nowhere = dir.filePath(QStringLiteral("missing/show.txt"));
    EXPECT_FALSE(doc.saveDocumentAs(nowhere, &error));
    EXPECT_EQ(doc.fileURL(), path);
    EXPECT_TRUE(doc.isDocumentEdited());
    EXPECT_FALSE(doc.saveDocumentTo(dir.filePath(QStringLiteral("x.asc")), QStringLiteral("asc"), &error));
    EXPECT_EQ(error.code, kCTDocumentErrorParam);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.asc"))));
}

TEST(CTDocument, OpenAndRevertFailuresSayWhatFailed)
{
    QTemporaryDir dir;
    TextDocument doc;
    CTError error;
    EXPECT_FALSE(doc.readFromURLOfTypeError(dir.filePath(QStringLiteral("none.txt")), QStringLiteral("txt"), &error));
    EXPECT_TRUE(error.localizedDescription.contains(QLatin1String("none.txt")));
    EXPECT_TRUE(doc.fileURL().isEmpty());

    const QString path = dir.filePath(QStringLiteral("show.txt"));
    ASSERT_TRUE(writeFileSafely(path, "first"));
    ASSERT_TRUE(doc.readFromURLOfTypeError(path, QStringLiteral("txt"), &error));
    doc.undoManager().setGroupsByEvent(false);
    doc.edit(QStringLiteral("edited"));
    ASSERT_TRUE(doc.revertDocumentToSaved(&error));
    EXPECT_EQ(doc.text, QStringLiteral("first"));
    EXPECT_FALSE(doc.isDocumentEdited());
    EXPECT_FALSE(doc.undoManager().canUndo());

    doc.edit(QStringLiteral("edited again"));
    ASSERT_TRUE(writeFileSafely(path, "bad"));
    EXPECT_FALSE(doc.revertDocumentToSaved(&error));
    EXPECT_EQ(doc.text, QStringLiteral("edited again"));
    EXPECT_TRUE(doc.isDocumentEdited());
}

// A file of a name Qt cannot say is written through its folder's descriptor;
// a write that fails there names the file where the operator keeps it.
TEST(CTDocument, AFailedWriteThroughALinkNamesTheFileInItsFolder)
{
    QTemporaryDir dir;
    const QByteArray latin1 = QFile::encodeName(dir.path()) + "/caf\xe9.txt";
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_EQ(::symlink(latin1.constData(), QFile::encodeName(link).constData()), 0);
    CTError error;
    EXPECT_FALSE(writeFileSafely(link, "text", &error, [](QSaveFile &file) { file.cancelWriting(); }));
    EXPECT_TRUE(error.localizedDescription.contains(dir.path() + QStringLiteral("/caf\ufffd.txt")))
        << error.localizedDescription.toStdString();
    EXPECT_FALSE(error.description().contains(QStringLiteral("/proc/"))) << error.description().toStdString();
}

// A save onto a full disk: run in a user and mount namespace of its own over
// a 64 KiB tmpfs (this program again, told where the small disk is).
TEST(CTSafeFileFullDisk, ReportsTheSystemReasonAndThePathAndKeepsTheFile)
{
    const QString smallDisk = qEnvironmentVariable("TESSALINE_FULL_DISK_DIR");
    if (smallDisk.isEmpty()) {
        QTemporaryDir mountPoint;
        ASSERT_TRUE(mountPoint.isValid());
        const QString mount = QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$0\"");
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                 mount, mountPoint.path()});
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            GTEST_SKIP() << "no user and mount namespace here to make a small disk in";
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                     mount + QStringLiteral(" && TESSALINE_FULL_DISK_DIR=\"$0\" exec \"$1\" "
                                            "--gtest_filter=CTSafeFileFullDisk.*"),
                     mountPoint.path(), QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()});
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }
    const QString path = QDir(smallDisk).filePath(QStringLiteral("show.qzcues"));
    const QByteArray original(8 * 1024, 'o');
    ASSERT_TRUE(writeFileSafely(path, original));
    // Part of the new file fits before the disk is full: the most common case.
    CTError error;
    EXPECT_FALSE(writeFileSafely(path, QByteArray(200 * 1024, 'n'), &error));
    EXPECT_EQ(error.localizedFailureReason, QString::fromLocal8Bit(strerror(ENOSPC)));
    EXPECT_TRUE(error.localizedDescription.contains(path)) << error.localizedDescription.toStdString();
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), original);
    // No half-written temporary file is left to fill the disk.
    EXPECT_EQ(QDir(smallDisk).entryList(QDir::Files), QStringList{QStringLiteral("show.qzcues")});
}
