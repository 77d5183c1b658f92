/*
 * Checks how a show is written to disk and read back, and what is kept beside its file: snapshots,
 * temporary copies and copies set aside. Most tests build a show in memory, call
 * windowControllerDidLoadNib as an opening window would, save it or take its bytes, then read
 * these into a second show and compare. Damaged input is made by replacing text in good bytes, and
 * a refused read has to leave the receiving show alone. Temporary copies go through a shared
 * background writer, so a test waits until it is idle before it looks at the disk. User defaults,
 * the alert presenter, the log and the file locking switch outlive a single test, so a value left
 * behind reaches the next one.
 */
#include "common/WaitFor.h"
#include "common/XMLChildNames.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZCueListParser.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "document/CTNote.h"
#include "document/CTNotes.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "document/QZDisplayConfig.h"
#include "document/QZLiveScene.h"
#include "document/QZLiveScenes.h"
#include "document/QZShowSettings.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "foundation/CTXMLObject.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "foundation/QZBesideAnotherConsole.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTAttributedString.h"
#include "platform/CTDocumentFileLocks.h"
#include "platform/CTFileLock.h"
#include "platform/CTSafeFile.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZChannelBasedEffect.h"
#include "playback/QZEffectList.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceEvent.h"
#include "playback/QZSequenceList.h"
#include "playback/ShowFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <future>

#include <gtest/gtest.h>

using namespace tessaline;
using tessaline::test::childNames;

namespace {

// The show's own file type, passed to nearly every read and save here. Cue text uses kAsciiType
// instead.
const QString kType = QString::fromLatin1(QZCueDocument::kShowFileType);

// Takes the place of the modal alert, so a read that warns runs on without a user. It keeps the
// message texts in the order they came, which lets a test check both the wording and the number of
// alerts.
class CountingPresenter : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override
    {
        messages << request.messageText;
        // The hook is empty in most tests, and calling an empty std::function throws, hence the
        // check. It runs inside the alert, while the code that raised it is still at work.
        if (onAlert)
            onAlert();
        return 0;
    }
    QStringList messages;
    std::function<void()> onAlert;
};

// The shared log, written to a file while this lives.
class LogCapture
{
public:
    // The path is kept because text() reads the log back from disk; the start message is left
    // empty.
    explicit LogCapture(const QString &path) : m_path(path)
    {
        CTLog::beginSharedCTLogWithPathStartMessage(path, QString());
    }
    // Ends the shared log with the scope, also when a failed ASSERT returns early, so later tests
    // do not write into a file of this test's folder.
    ~LogCapture() { CTLog::endSharedCTLog(); }
    // Reads the file afresh at each call, so lines logged since the last call are seen. A file
    // that cannot be opened gives an empty string, and a check for some text then fails.
    QString text() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString m_path;
};

class ShowFileTest : public ::testing::Test
{
protected:
    // Each test gets its own presenter with an empty message list. The snapshot folder is cleared
    // here as well as at the end of the tests that set it, because a failed ASSERT leaves a test
    // before its own cleanup, and a leftover folder would make the next test's saves write
    // snapshots.
    void SetUp() override
    {
        presenter = std::make_shared<CountingPresenter>();
        AlertPresenter::setCurrent(presenter);
        CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("snapshot_directory"));
    }
    // Unhooks the presenter, so nothing later calls the onAlert of a finished test, which may
    // refer to that test's locals.
    void TearDown() override { AlertPresenter::setCurrent(nullptr); }

    // Only joins the name to the test's folder. Nothing is created, so a name with a folder in it,
    // such as "a/x.qzcues", needs that folder made first.
    QString path(const QString &name) const { return dir.filePath(name); }

    // A missing file and an empty file both give an empty array. A test that compares two files
    // should first make sure that one of them has content.
    static QByteArray bytesOf(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The bytes a save would write, without touching the disk. A failed write comes back as an
    // empty array and its error is dropped.
    static QByteArray dataOf(QZCueDocument &doc)
    {
        CTError error;
        return doc.dataOfTypeError(kType, &error).value_or(QByteArray());
    }
    // Takes the bytes by value, so the caller's copy stays as it was. QByteArray::replace changes
    // each occurrence and leaves the data alone when the text is not found, so tests check that
    // the text to replace is really there.
    static QByteArray replaced(QByteArray data, const char *from, const char *to)
    {
        return data.replace(from, to);
    }

    // Removed with its content when the test object goes. gtest makes a new fixture object for
    // each test, so file names can repeat between tests.
    QTemporaryDir dir;
    // Held here as well as by AlertPresenter, so a test can read the messages and set the hook.
    std::shared_ptr<CountingPresenter> presenter;
};

} // namespace

// A bare document has no channels; loading the window gives it the default 100. That filling in
// counts neither as an edit nor as an undo step, otherwise a new and untouched show would ask to
// be saved.
TEST_F(ShowFileTest, NewShowBeforeAndAfterItsWindowLoads)
{
    QZCueDocument doc;
    EXPECT_EQ(doc.numberOfChannels(), 0);
    EXPECT_EQ(doc.cues()->count(), 0);
    EXPECT_EQ(doc.groups()->count(), 0);
    EXPECT_TRUE(doc.trackingMode());
    doc.windowControllerDidLoadNib();
    EXPECT_EQ(doc.numberOfChannels(), 100);
    EXPECT_EQ(doc.masterDisplayMode(), 4);
    EXPECT_FALSE(doc.isDocumentEdited());
    EXPECT_FALSE(doc.undoManager().canUndo());

    const auto root = doc.xmlObject();
    const QStringList names = childNames(*root);
    // An ASSERT, because at(0) and at(1) below need two names. The order matters too: the version
    // comes first in the file and the tracking mode second.
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names.at(0), QStringLiteral("filevers"));
    EXPECT_EQ(root->childAtIndex(0)->data(), QStringLiteral("3.200000"));
    EXPECT_EQ(names.at(1), QStringLiteral("tracking_mode"));
    // Optional parts that a new show does not have are left out of the file altogether, not
    // written as empty elements. The second list holds what is written even for an empty show.
    for (const char *absent : {"alt_channels_setup", "patch_locked", "effects", "sequences", "midi_actions",
                               "osc_actions", "CTNotes", "groups", "subs", "profiles"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(absent))) << absent;
    for (const char *present : {"channels_setup", "window_attributes", "user_subchannels", "channel_translations",
                                "osc_destinations", "cues", "qzfaders", "mdmode", "inspector-tab", "outputstate",
                                "display_configs"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(present))) << present;
    // The same 4 as masterDisplayMode above, now as text in the tree.
    EXPECT_EQ(root->dataOfOneChildWithIdent(QStringLiteral("mdmode")), QStringLiteral("4"));
}

// Saves a small show, puts an element and a name into the file by hand, opens it and saves again:
// the second file must equal the edited one byte for byte. The last part follows which path is
// remembered as last_file.
TEST_F(ShowFileTest, SaveOpenSaveIsIdenticalAndKeepsLaterElements)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    const auto setup = doc.channelsSetup();
    // The true asks for the cue to be made when the number is not there yet, which is why the
    // results here can be used without a null check.
    const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(2.5f, true, setup.get());
    // A level of 100 is written as one hex byte: 100 percent of 255 is 255, or ff, which gives the
    // "Chan 3@Hff" looked for in the saved file.
    cue->setChannelSubindexLevel(3, 0, 100);
    cue->setChannelSubindexMark(3, 0, true);
    // Groups and subs are lists of the same kind as the cues. Each gets one entry, so that its
    // element has something to hold and is written.
    doc.groups()->cueForCueNumberCreateChannelsSetup(4, true, setup.get())->setChannelSubindexLevel(7, 0, 40);
    doc.subs()->cueForCueNumberCreateChannelsSetup(1, true, setup.get())->setChannelSubindexLevel(9, 0, 60);
    CTError error;
    ASSERT_TRUE(doc.saveDocumentAs(path(QStringLiteral("a.qzcues")), &error)) << error.description().toStdString();
    EXPECT_EQ(doc.fileType(), kType);
    const QByteArray first = bytesOf(path(QStringLiteral("a.qzcues")));
    for (const char *saved : {"<number>2.5</number>", "Chan 3@Hff", "<groups>", "Group 4", "<subs>", "Sub 1"})
        EXPECT_NE(first.indexOf(saved), -1) << saved;

    // Elements of later parts of the program survive a round trip in their slot.
    QByteArray rich = replaced(first, "<qzfaders />", "<effects>\n<effect>\n<name>Chase</name>\n</effect>\n</effects>\n<qzfaders />");
    // The second change renames a display configuration by hand, so the file also differs from the
    // defaults that a new show would write.
    rich = replaced(rich, "<name>Main</name>", "<name>Stage</name>");
    // Without these two checks a changed file layout could leave the replacements without effect,
    // and the test would only compare an ordinary file with itself.
    ASSERT_NE(rich.indexOf("<effects>"), -1);
    ASSERT_NE(rich.indexOf("<name>Stage</name>"), -1);
    ASSERT_TRUE(writeFileSafely(path(QStringLiteral("rich.qzcues")), rich));

    QZCueDocument opened;
    ASSERT_TRUE(opened.readFromURLOfTypeError(path(QStringLiteral("rich.qzcues")), kType, &error))
        << error.description().toStdString();
    // The window loads after the read, as it does in use, and must not replace what came from the
    // file with the defaults of a new show.
    opened.windowControllerDidLoadNib();
    EXPECT_EQ(opened.numberOfChannels(), 100);
    ASSERT_TRUE(opened.saveDocumentAs(path(QStringLiteral("b.qzcues")), &error));
    // Compares with the edited bytes and not with the first save, so the effects element has to
    // come back with its content and in its place before qzfaders.
    EXPECT_EQ(bytesOf(path(QStringLiteral("b.qzcues"))), rich);
    // A successful save under a name makes that file the last show.
    EXPECT_EQ(CTUserDefaults::standardUserDefaults().stringForKey(QStringLiteral("last_file")),
              path(QStringLiteral("b.qzcues")));
    // A save that fails names no file that does not hold the show.
    EXPECT_FALSE(opened.saveDocumentAs(path(QStringLiteral("missing/c.qzcues")), &error));
    // The folder "missing" was never made, so the save fails. The show then still belongs to
    // b.qzcues, and so does the remembered last file.
    EXPECT_EQ(opened.fileURL(), path(QStringLiteral("b.qzcues")));
    EXPECT_EQ(CTUserDefaults::standardUserDefaults().stringForKey(QStringLiteral("last_file")),
              path(QStringLiteral("b.qzcues")));
    // Beside another console the last show (reopened by the next launch)
    // stays the other console's.
    QZBesideAnotherConsole::set(true);
    EXPECT_TRUE(opened.saveDocumentAs(path(QStringLiteral("d.qzcues")), &error));
    // Set through a static call, so the flag does not go away with this test's objects. It is
    // switched off before the checks, which do not depend on it.
    QZBesideAnotherConsole::set(false);
    EXPECT_EQ(CTUserDefaults::standardUserDefaults().stringForKey(QStringLiteral("last_file")),
              path(QStringLiteral("b.qzcues")));
}

// Fills the optional parts that a new show leaves out, then reads the bytes and writes them again.
// The single checks name the part that was lost; the comparison at the end covers what has no
// check of its own, such as the level bump and the scene's label.
TEST_F(ShowFileTest, RichShowRoundTrip)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    // With grouping by event off, an edit that should be one undo step is wrapped in
    // beginUndoGrouping and endUndoGrouping.
    doc.undoManager().setGroupsByEvent(false);
    // The first toggle makes the alternate patch and puts it in use, so both patches are in the
    // file.
    doc.toggleAlternateChannelsSetup();
    doc.setAlternateProfilesString(QStringLiteral("1:2"));
    doc.setPatchIsLocked(true);
    // The title holds the characters XML reserves, < > and &, together with accented letters, so
    // both the escaping and the encoding must survive the round trip.
    doc.settings().setShow(QStringLiteral("Hamlet <Act 1> & \u00e9t\u00e9"));
    doc.settings().setLevelBump(5);
    doc.createNotes();
    // Braces, a backslash and a long dash in styled text: the plain string of the first page must
    // come back with each of them.
    doc.notes()->currentNote()->setText(CTAttributedString(QStringLiteral("Cue 5: {fog}\\ \u2014 slow"),
                                                           CTTextAttributes::fontWithTextColor("Helvetica", 14, true)));
    // Only the first bytes look like a PDF. The page must still come back as a PDF page, so
    // reading a show does not depend on the image being a valid document.
    doc.notes()->addNote(CTNote::ctNoteWithImageData(QByteArray("%PDF-1.4 fake")));
    doc.notes()->setWindowShowing(true);
    auto scene = QZLiveScene::liveScene();
    scene->setLabel(QStringLiteral("Top"));
    doc.windowAttributes().scenes().setScenes({scene});
    doc.windowAttributes().setLiveWindowSceneMode(true);
    // Taken after the last change. These bytes are both the input of the second show and the
    // yardstick for what it writes.
    const QByteArray first = dataOf(doc);

    QZCueDocument opened;
    CTError error;
    ASSERT_TRUE(opened.readFromDataOfTypeError(first, kType, &error)) << error.description().toStdString();
    EXPECT_TRUE(opened.usingAlternateChannelsSetup());
    EXPECT_TRUE(opened.altChannelsSetup());
    EXPECT_EQ(opened.alternateProfilesString(), QStringLiteral("1:2"));
    EXPECT_TRUE(opened.patchIsLocked());
    EXPECT_EQ(opened.settings().show(), doc.settings().show());
    // An ASSERT, since the next lines dereference the notes.
    ASSERT_TRUE(opened.notes());
    EXPECT_EQ(opened.notes()->notes().size(), 2);
    EXPECT_EQ(opened.notes()->notes().at(0)->text()->string(), QStringLiteral("Cue 5: {fog}\\ \u2014 slow"));
    EXPECT_EQ(opened.notes()->notes().at(1)->imageDataType(), CTNote::ImageKind::PDF);
    EXPECT_EQ(opened.windowAttributes().scenes().count(), 1);
    EXPECT_EQ(dataOf(opened), first);
}

// The current version 3.2 and the older 1.35 pass testVersion, 1.2 does not. A file newer than the
// program is still read, after one warning.
TEST_F(ShowFileTest, OlderAndNewerVersions)
{
    EXPECT_TRUE(QZCueDocument::testVersion(3.2));
    EXPECT_TRUE(presenter->messages.isEmpty());
    EXPECT_TRUE(QZCueDocument::testVersion(1.35));
    EXPECT_FALSE(QZCueDocument::testVersion(1.2));

    // Written by hand as version 3.3. The patch is only there as master_channels, and the title
    // stands directly under the root, where the reader still finds it.
    const char *newer = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qzcues>\n<filevers>3.300000</filevers>\n"
                        "<show_hex>y</show_hex>\n<number_of_channels>24</number_of_channels>\n"
                        "<master_channels>\n</master_channels>\n<show>Old</show>\n"
                        "<cues>\n<cue>\n<number>4</number>\n</cue>\n</cues>\n</qzcues>\n";
    QZCueDocument doc;
    CTError error;
    // Started before the read, because the message about the patch is logged while reading.
    LogCapture log(path(QStringLiteral("tessaline.log")));
    ASSERT_TRUE(doc.readFromDataOfTypeError(QByteArray(newer), kType, &error));
    // Compared as a whole list, so a second alert, or one left over from the version checks above,
    // would fail too.
    EXPECT_EQ(presenter->messages, QStringList{QStringLiteral("Warning:  Newer File Version")});
    // A patch kept only in the oldest form is not read; the cues still are.
    EXPECT_TRUE(log.text().contains(
        QLatin1String("Could not read patch from old file version.  Open with Tessaline v5.x or older.")));
    // The window has not loaded, so the default 100 channels have not been filled in and the zero
    // shows that no patch was read.
    EXPECT_EQ(doc.numberOfChannels(), 0);
    EXPECT_TRUE(doc.cueForString(QStringLiteral("4")));
    // The file has no display configurations of its own; level display mode 1 is what a file with
    // show_hex set to y opens with.
    EXPECT_EQ(doc.currentDisplayConfig()->levelDisplayMode(), 1);
    EXPECT_FALSE(doc.trackingMode()); // missing: off
    EXPECT_EQ(doc.settings().show(), QStringLiteral("Old"));
    // An exact comparison is fine here: the text 3.300000 and the literal 3.3 both give the double
    // nearest to that number.
    EXPECT_EQ(doc.settings().fileVersion(), 3.3);
}

// Three things are asked of each bad input: the read fails, the error has a reason to show the
// user, and the show that was to receive the file keeps its content.
TEST_F(ShowFileTest, MalformedFilesAreRefusedWithoutTouchingTheShow)
{
    QZCueDocument reference;
    reference.windowControllerDidLoadNib();
    const QByteArray good = dataOf(reference);
    struct Case
    {
        const char *name;
        QByteArray data;
    };
    // The truncations cut at different depths. A quarter of the file ends in the middle of the
    // elements, 20 bytes less takes the closing root tag and a little more, and the last one
    // leaves just "</qz" of that tag. The channel counts lie one above the highest, 2048, and
    // below zero.
    const QList<Case> cases{
        {"empty", QByteArray()},
        {"not xml", QByteArray("hello, world")},
        {"other root", QByteArray("<?xml version=\"1.0\"?>\n<effects>\n</effects>\n")},
        {"truncated early", good.left(good.size() / 4)},
        {"truncated late", good.left(good.size() - 20)},
        {"truncated in the close", good.left(good.lastIndexOf("</qzcues>") + 4)},
        {"too many channels", replaced(good, "<number_of_channels>100<", "<number_of_channels>2049<")},
        {"negative channels", replaced(good, "<number_of_channels>100<", "<number_of_channels>-1<")},
    };
    for (const Case &c : cases) {
        QZCueDocument doc;
        // A title that is in none of the inputs, so it shows whether the read replaced anything.
        doc.settings().setShow(QStringLiteral("kept"));
        CTError error;
        EXPECT_FALSE(doc.readFromDataOfTypeError(c.data, kType, &error)) << c.name;
        EXPECT_FALSE(error.localizedFailureReason.isEmpty()) << c.name;
        EXPECT_EQ(doc.settings().show(), QStringLiteral("kept")) << c.name;
    }
    // What XML allows after the root (blanks, comments, processing
    // instructions) does not make a complete file incomplete.
    const QByteArray closed = good.left(good.lastIndexOf("</qzcues>") + 9);
    // The data before the tail stops right after the nine characters of "</qzcues>", so the tail
    // follows the root directly. The second tail does not even begin with a newline.
    for (const char *tail : {"\n<!-- saved by a tool -->\n", "<!--a--><!--b-->", "\n<?tool done?>\n", "\n\n"}) {
        QZCueDocument doc;
        CTError error;
        EXPECT_TRUE(doc.readFromDataOfTypeError(closed + tail, kType, &error))
            << tail << ": " << error.localizedFailureReason.toStdString();
    }
    // Notes whose image does not decode lose that page only.
    QByteArray badImage = replaced(good, "<display_configs>",
                                   "<CTNotes>\n<note>\n<png>@@@@</png>\n</note>\n<current>5</current>\n</CTNotes>\n"
                                   "<display_configs>");
    QZCueDocument doc;
    CTError error;
    // The character @ is not part of base64, so the image of the page cannot be decoded. The show
    // opens all the same.
    ASSERT_TRUE(doc.readFromDataOfTypeError(badImage, kType, &error));
    ASSERT_TRUE(doc.notes());
    EXPECT_EQ(doc.notes()->notes().size(), 1);
    EXPECT_TRUE(doc.notes()->notes().at(0)->canBeUpdated());
    // The file names page 5 as the current one, but there is a single page; the index has to fall
    // back to one that exists.
    EXPECT_EQ(doc.notes()->indexOfCurrentNote(), 0);
    // Save As makes the file the show's own, so it offers the show type alone. Save To only writes
    // a copy and offers a second type as well.
    EXPECT_EQ(QZCueDocument::writableTypesForSaveOperation(CTDocument::SaveOperation::SaveAs), QStringList{kType});
    EXPECT_EQ(QZCueDocument::writableTypesForSaveOperation(CTDocument::SaveOperation::SaveTo).size(), 2);
    // A type the show has no reader for: a clear error.
    EXPECT_FALSE(doc.readFromDataOfTypeError("1 2 3", QStringLiteral("tessaline.other"), &error));
    // The reason names the type that was asked for, so the user can tell what kind of file was
    // refused.
    EXPECT_TRUE(error.localizedFailureReason.contains(QLatin1String("tessaline.other")));
}

// Follows one show through its life: opened, edited, undone, saved with a snapshot, then edited
// again with temporary copies on. The steps build on each other; the redo, for instance, leaves
// the change that the later save writes.
TEST_F(ShowFileTest, LifecycleChannelsChangedStateSnapshotsAndTemporaryFile)
{
    CTError error;
    {
        // In a block of its own, so this document is gone before the file is opened again. 24
        // channels differ from the default 100, which would otherwise hide a window load that
        // overwrites the patch.
        QZCueDocument small;
        small.windowControllerDidLoadNib();
        ASSERT_TRUE(small.setUndoableNumberOfChannels(24));
        ASSERT_TRUE(small.saveDocumentAs(path(QStringLiteral("Small Show.qzcues")), &error));
    }

    QZCueDocument doc;
    ASSERT_TRUE(doc.readFromURLOfTypeError(path(QStringLiteral("Small Show.qzcues")), kType, &error));
    doc.windowControllerDidLoadNib();
    // Still 24: the defaults are filled in for a new show, not for one read from a file.
    EXPECT_EQ(doc.numberOfChannels(), 24);
    EXPECT_FALSE(doc.isDocumentEdited());

    doc.undoManager().setGroupsByEvent(false);
    // The group makes the title change one undo step, which a single undo() takes back.
    doc.undoManager().beginUndoGrouping();
    doc.settings().setUndoableShow(QStringLiteral("Edited"));
    doc.undoManager().endUndoGrouping();
    EXPECT_TRUE(doc.isDocumentEdited());
    doc.undoManager().undo();
    // Undoing back to the saved state makes the show unedited again, so closing it has nothing to
    // ask.
    EXPECT_FALSE(doc.isDocumentEdited());
    doc.undoManager().redo();

    // No snapshot folder: none written. With one: the saved bytes under the show's name.
    const QString snapshots = path(QStringLiteral("snapshots"));
    // SetUp removed the snapshot folder from the defaults, so there is nowhere to write and the
    // call reports false.
    EXPECT_FALSE(doc.saveSnapshotData("x"));
    ASSERT_TRUE(QDir().mkpath(snapshots));
    CTUserDefaults::standardUserDefaults().setObjectForKey(snapshots, QStringLiteral("snapshot_directory"));
    // One save writes both the show's file and, now that a folder is set, its snapshot.
    ASSERT_TRUE(doc.saveDocument(&error));
    EXPECT_FALSE(doc.isDocumentEdited());
    const QStringList files = QDir(snapshots).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The name is the show's name, an underscore, a part that differs from save to save, and the
    // usual suffix. It has no colon, because Windows does not take one in a file name.
    EXPECT_TRUE(files.at(0).startsWith(QLatin1String("Small Show_")));
    EXPECT_TRUE(files.at(0).endsWith(QLatin1String(".qzcues")));
    EXPECT_FALSE(files.at(0).contains(u':'));
    // The snapshot is the saved file byte for byte, so it can be opened like any show.
    EXPECT_EQ(bytesOf(QDir(snapshots).filePath(files.at(0))), bytesOf(path(QStringLiteral("Small Show.qzcues"))));

    CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("save_tmp_on_record"));
    EXPECT_FALSE(doc.saveTemporaryFile()); // preference off
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    // The return value is not checked, since the show was just saved and only the outcome on disk
    // matters.
    doc.saveTemporaryFile();
    // The write happens on another thread. Without the wait, a check that a file is missing could
    // pass simply because the writer had not got to it yet.
    QZBackgroundFileWriter::shared().waitUntilIdle();
    EXPECT_FALSE(QFile::exists(QZCueDocument::temporaryFilePathForShow(doc.fileURL())))
        << "the file holds the show as it is: nothing for a copy to keep";
    doc.undoManager().beginUndoGrouping();
    doc.settings().setUndoableShow(QStringLiteral("Edited again"));
    doc.undoManager().endUndoGrouping();
    // With an unsaved change, the same call now queues a copy.
    EXPECT_TRUE(doc.saveTemporaryFile());
    QZBackgroundFileWriter::shared().waitUntilIdle();
    const QString copy = QZCueDocument::temporaryFilePathForShow(doc.fileURL());
    // Built from the name of the show and not from its title, with a ~ after it where a snapshot
    // has an underscore.
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QLatin1String("Small Show~"))) << copy.toStdString();
    EXPECT_TRUE(QFile::exists(copy));
    // The copy names the show it belongs to.
    bool readable = false;
    // The canonical path is compared because the temporary folder may be reached through a
    // symbolic link, which the path stored in the copy has resolved.
    EXPECT_EQ(QZCueDocument::showPathOfTemporaryCopy(copy, &readable), QFileInfo(doc.fileURL()).canonicalFilePath());
    EXPECT_TRUE(readable);
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// A show as read from its file, changed in nothing but how it is seen (a
// level typed in Live, a mode switched), has nothing for a temporary copy to
// keep, whatever its cues' texts begin with.
TEST_F(ShowFileTest, AShowAsReadHasNothingForATemporaryCopy)
{
    const QString show = path(QStringLiteral("cues.qzcues"));
    CTError error;
    {
        QZCueDocument saved;
        saved.windowControllerDidLoadNib();
        // One cue with a level, so that the comparison with the file has cue text to go through.
        saved.cues()->cueForCueNumberCreateChannelsSetup(1, true, saved.channelsSetup().get())->setChannelSubindexLevel(1, 0, 50);
        ASSERT_TRUE(saved.saveDocumentAs(show, &error)) << error.description().toStdString();
    }
    CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("snapshots"))));
    prefs.setObjectForKey(path(QStringLiteral("snapshots")), QStringLiteral("snapshot_directory"));
    prefs.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    QZCueDocument doc;
    ASSERT_TRUE(doc.readFromURLOfTypeError(show, kType, &error)) << error.description().toStdString();
    doc.windowControllerDidLoadNib();
    // Only changes how levels are shown. The file was written with the mode of a new show, 4, so
    // the two differ in this value, and the difference must not count as unsaved work.
    doc.setMasterDisplayMode(0);
    // The writer compares the show with its file before it writes.
    doc.saveTemporaryFile();
    // The show is compared with its file on the writer's side, so whether a copy is written is
    // known only when the writer is idle.
    QZBackgroundFileWriter::shared().waitUntilIdle();
    EXPECT_FALSE(QFile::exists(QZCueDocument::temporaryFilePathForShow(show))) << "a copy of a show its file holds";
    prefs.removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    prefs.removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// A show another console holds (its file's lock) opens read-only: its
// changes write no temporary copy over the holder's, and a discard or a
// close removes none.
TEST_F(ShowFileTest, AShowOpenReadOnlyLeavesTheHoldersTemporaryCopyAlone)
{
    const QString show = path(QStringLiteral("held.qzcues"));
    CTError error;
    {
        QZCueDocument saved;
        saved.windowControllerDidLoadNib();
        ASSERT_TRUE(saved.saveDocumentAs(show, &error)) << error.description().toStdString();
    }
    CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("snapshots"))));
    prefs.setObjectForKey(path(QStringLiteral("snapshots")), QStringLiteral("snapshot_directory"));
    prefs.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    // A guard object, so that locking is switched off again even when an ASSERT returns from the
    // middle of the test. Left on, it would change how later tests open their files.
    struct Locking
    {
        Locking() { setDocumentFileLocking(true); }
        ~Locking() { setDocumentFileLocking(false); }
    } locking;
    // Worked out from the show's path alone, so the console that holds the show and the one that
    // opens it read-only arrive at the same file. That is why the second one must keep its hands
    // off it.
    const QString copy = QZCueDocument::temporaryFilePathForShow(show);
    {
        // This lock stands for the other console. It lives until the end of the block, so the show
        // is held for the whole life of the document below.
        const CTFileLock holder(show);
        ASSERT_TRUE(holder.isTaken());
        // The content is no show at all, only a marker: any write by this document would be seen
        // at once.
        QFile holders(copy);
        ASSERT_TRUE(holders.open(QIODevice::WriteOnly) && holders.write("the holder's") > 0);
        // Closed before the document opens, so the marker is on disk and not in a buffer.
        holders.close();
        QZCueDocument doc;
        ASSERT_TRUE(doc.readFromURLOfTypeError(show, kType, &error)) << error.description().toStdString();
        doc.windowControllerDidLoadNib();
        // The condition for the rest: the show was opened while its file was held by someone else.
        // Without it the checks below would test an ordinary show.
        ASSERT_FALSE(fileHeldElsewhere(doc).isEmpty());
        doc.undoManager().beginUndoGrouping();
        doc.settings().setUndoableShow(QStringLiteral("Edited here"));
        doc.undoManager().endUndoGrouping();
        // The preference is on, the folder is set and there is an unsaved change, so the lock is
        // the one reason left to write nothing.
        EXPECT_FALSE(doc.saveTemporaryFile());
        // The two other ways to reach the copy: a close could write it anew, and a discard could
        // delete it.
        doc.temporaryCopyWillClose();
        doc.discardTemporaryCopy();
        // Lets a write or a removal that was queued by mistake take effect, so that the comparison
        // would catch it.
        QZBackgroundFileWriter::shared().waitUntilIdle();
        EXPECT_EQ(bytesOf(copy), QByteArray("the holder's"));
    }
    prefs.removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    prefs.removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// Every change between saves reaches the temporary copy, after the burst has
// settled, in the snapshot folder (made when missing); two shows of one name
// in two folders never share a copy.
TEST_F(ShowFileTest, ChangesReachTheShowsOwnTemporaryCopy)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    // Neither "not yet" nor the folder inside it exists; writing the copy has to make both.
    const QString snapshots = path(QStringLiteral("not yet/snapshots"));
    defaults.setObjectForKey(snapshots, QStringLiteral("snapshot_directory"));
    defaults.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    // Folder b is needed although nothing is saved there: the path below goes through it and back
    // into a.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("a"))) && QDir().mkpath(path(QStringLiteral("b"))));
    const QString showA = path(QStringLiteral("a/x.qzcues"));
    const QString showB = path(QStringLiteral("b/x.qzcues"));
    // Both files are called x.qzcues, so the names of the copies have to depend on the folder too.
    // Two spellings of the same path, on the other hand, must lead to the same copy.
    EXPECT_NE(QZCueDocument::temporaryFilePathForShow(showA), QZCueDocument::temporaryFilePathForShow(showB));
    EXPECT_EQ(QZCueDocument::temporaryFilePathForShow(showA),
              QZCueDocument::temporaryFilePathForShow(path(QStringLiteral("b/../a/x.qzcues"))));

    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    CTError error;
    ASSERT_TRUE(doc.saveDocumentAs(showA, &error));
    const QString copy = QZCueDocument::temporaryFilePathForShow(showA);
    // A save leaves nothing unsaved, so it writes no copy.
    EXPECT_FALSE(QFile::exists(copy));
    doc.undoManager().setGroupsByEvent(false);
    // Two edits right after one another, and no call of saveTemporaryFile: the changes themselves
    // have to bring the copy about.
    for (const QString &name : {QStringLiteral("First"), QStringLiteral("Edited")}) {
        doc.undoManager().beginUndoGrouping();
        doc.settings().setUndoableShow(name);
        doc.undoManager().endUndoGrouping();
    }
    // No events have been processed since the edits, so a copy that exists now must have been
    // written within the edit itself.
    EXPECT_FALSE(QFile::exists(copy)) << "written after the burst, not inside the edit";
    // The copy is started some time after the last edit, so the check is repeated until the file
    // is there. Emptying the writer before each look means that a file found is a finished one.
    ASSERT_TRUE(waitFor([&] {
        QZBackgroundFileWriter::shared().waitUntilIdle();
        return QFile::exists(copy);
    }));
    // The copy holds the title of the second edit, so the last state of the burst counts.
    EXPECT_TRUE(bytesOf(copy).contains("Edited"));
    bool readable = false;
    EXPECT_EQ(QZCueDocument::showPathOfTemporaryCopy(copy, &readable), QFileInfo(showA).canonicalFilePath());
    EXPECT_FALSE(QFile::exists(QZCueDocument::temporaryFilePathForShow(showB)));
    defaults.removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    defaults.removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// A copy lives only while the show has unsaved changes: one still queued
// when the show is saved never lands after the file (and passes for newer at
// the next launch); a save as takes the untitled show's copy away; a close
// keeps the copy of changes not discarded, brought up to date, and a
// Discard or a close with nothing unsaved leaves none.
TEST_F(ShowFileTest, ATemporaryCopyLivesOnlyWhileChangesAreUnsaved)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setObjectForKey(path(QStringLiteral("snapshots")), QStringLiteral("snapshot_directory"));
    defaults.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    const QString show = path(QStringLiteral("y.qzcues"));
    // One titled edit as one undo step. The title is found again as plain text in the bytes of the
    // copy, which tells which state was written.
    const auto edit = [](QZCueDocument &doc, const QString &name) {
        doc.undoManager().beginUndoGrouping();
        doc.settings().setUndoableShow(name);
        doc.undoManager().endUndoGrouping();
    };
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    doc.undoManager().setGroupsByEvent(false);
    edit(doc, QStringLiteral("Untitled edit"));
    // Asks for the copy directly and does not wait for the edit to settle. A show without a file
    // has one too.
    ASSERT_TRUE(doc.saveTemporaryFile());
    QZBackgroundFileWriter::shared().waitUntilIdle();
    // Asked of the document, because an untitled show has no path from which the static function
    // could work out a name.
    const QString untitledCopy = doc.temporaryCopyPath();
    ASSERT_TRUE(QFile::exists(untitledCopy));
    QZCueDocument second;
    EXPECT_NE(second.temporaryCopyPath(), untitledCopy) << "two untitled shows never share a copy";

    CTError error;
    // From here on the show has a file, and its copy belongs to that file's path. The one made
    // under the untitled name would otherwise stay behind and look like unsaved work.
    ASSERT_TRUE(doc.saveDocumentAs(show, &error));
    QZBackgroundFileWriter::shared().waitUntilIdle();
    EXPECT_FALSE(QFile::exists(untitledCopy)) << "saved under a name, the untitled copy goes";

    const QString copy = QZCueDocument::temporaryFilePathForShow(show);
    // Repeated because the outcome depends on timing: a copy that is queued just before the save
    // may be written before, during or after it, and a single round could pass by luck.
    for (int round = 0; round < 20; ++round) {
        edit(doc, QStringLiteral("Edit %1").arg(round));
        ASSERT_TRUE(doc.saveTemporaryFile()); // queued on the writer
        ASSERT_TRUE(doc.saveDocument(&error));
        // Once the writer is idle, whatever was queued before the save has either been written and
        // removed or dropped.
        QZBackgroundFileWriter::shared().waitUntilIdle();
        ASSERT_FALSE(QFile::exists(copy)) << "round " << round << ": a copy queued before the save landed after it";
    }

    edit(doc, QStringLiteral("Unsaved"));
    // Nobody asked for a copy of this last edit; the close has to write it on its own.
    doc.temporaryCopyWillClose();
    QZBackgroundFileWriter::shared().waitUntilIdle();
    EXPECT_TRUE(bytesOf(copy).contains("Unsaved")) << "a close that asked nothing keeps the changes";
    // The user chose to lose the changes, so the copy must go, although the document in memory
    // still holds them.
    doc.discardTemporaryCopy();
    QZBackgroundFileWriter::shared().waitUntilIdle();
    EXPECT_FALSE(QFile::exists(copy)) << "discarded";
    // The title edit is still in memory and still unsaved. The close has to remember the discard,
    // or it would bring the copy back.
    doc.temporaryCopyWillClose();
    QZBackgroundFileWriter::shared().waitUntilIdle();
    EXPECT_FALSE(QFile::exists(copy)) << "a discarded copy is not written again at the close";
    defaults.removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    defaults.removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// A show whose name is as long as the file system allows still has its
// temporary copy, its snapshots and a kept copy: the show's part of each
// name is cut short at a character boundary, the key and the date stay.
TEST_F(ShowFileTest, CopiesOfAShowWithALongNameFitTheFolder)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    const QString snapshots = path(QStringLiteral("snapshots"));
    ASSERT_TRUE(QDir().mkpath(snapshots));
    defaults.setObjectForKey(snapshots, QStringLiteral("snapshot_directory"));
    defaults.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    // Names of 252 and 253 bytes with their suffix, the longest the disk takes.
    const QString stems[] = {QString(245, u'L'), QString(82, QChar(0x821E))};
    // The suffix .qzcues takes 7 bytes. 245 letters and the suffix make 252 bytes; the second
    // character takes three bytes in UTF-8, so 82 of them make 246, with the suffix 253. The
    // longer names of the copies have to be cut to fit.
    for (const QString &stem : stems) {
        SCOPED_TRACE(stem.left(3).toStdString());
        // Emptied for each name, so that the count of snapshots below is that of this show alone.
        QDir(snapshots).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(snapshots));
        const QString show = path(stem + QStringLiteral(".qzcues"));
        QZCueDocument doc;
        doc.windowControllerDidLoadNib();
        doc.undoManager().setGroupsByEvent(false);
        CTError error;
        ASSERT_TRUE(doc.saveDocumentAs(show, &error)) << error.description().toStdString();
        const QStringList saved = QDir(snapshots).entryList(QDir::Files);
        ASSERT_EQ(saved.size(), 1) << "the snapshot of the save";
        // What stands before the first underscore must be a beginning of the show's name. A cut in
        // the middle of a three-byte character would leave something that is not.
        EXPECT_TRUE(stem.startsWith(saved[0].section(u'_', 0, 0))) << saved[0].toStdString();

        doc.undoManager().beginUndoGrouping();
        doc.settings().setUndoableShow(QStringLiteral("Kept"));
        doc.undoManager().endUndoGrouping();
        ASSERT_TRUE(doc.saveTemporaryFile());
        QZBackgroundFileWriter::shared().waitUntilIdle();
        const QString copy = QZCueDocument::temporaryFilePathForShow(show);
        EXPECT_TRUE(bytesOf(copy).contains("Kept")) << "the copy is on disk: " << copy.toStdString();
        // Measured in UTF-8 bytes, since the limit of 255 is one of bytes: 82 of the three-byte
        // characters are only 82 units in a QString but 246 bytes on disk.
        EXPECT_LE(QFileInfo(copy).fileName().toUtf8().size(), 255);
        // The end of the name carries the key made from the show's path. Cutting must happen
        // before it, or two long names with the same beginning could share a copy.
        EXPECT_TRUE(QFileInfo(copy).fileName().endsWith(QStringLiteral("~%1~tmp.qzcues").arg(QZCueDocument::showPathKey(show))));
        EXPECT_TRUE(doc.temporaryCopyProblem().isEmpty()) << doc.temporaryCopyProblem().toStdString();

        // Kept aside, under a name the rename can take, never over another.
        const QString kept = QZCueDocument::keptCopyPathForShow(show, copy);
        // The name for a copy set aside has words of its own added, so it needs the same check of
        // its length.
        EXPECT_LE(QFileInfo(kept).fileName().toUtf8().size(), 255);
        EXPECT_TRUE(QFileInfo(kept).fileName().contains(QStringLiteral(" unsaved ")));
        // Takes the first name, so that the next call has to find another one for the same show
        // and the same copy.
        ASSERT_TRUE(QFile::copy(copy, kept));
        const QString next = QZCueDocument::keptCopyPathForShow(show, copy);
        EXPECT_NE(next, kept);
        // QFile::rename refuses to replace an existing file, so its success also shows that the
        // second name was free and that the disk accepts it.
        ASSERT_TRUE(QFile::rename(copy, next));
        EXPECT_TRUE(bytesOf(next).contains("Kept"));
    }
    defaults.removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    defaults.removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// A show named as long as the disk allows (255 bytes, in one-byte and in
// multi-byte characters) saves again and again over its own file, its
// temporary copy is written over as the show changes, and a record written
// shown first takes such a name too: the safe write's temporary file never
// needs a longer name than the file's, and none is left behind.
TEST_F(ShowFileTest, AShowWithTheLongestNameTheDiskTakesSavesAgainAndAgain)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    const QString snapshots = path(QStringLiteral("copies"));
    ASSERT_TRUE(QDir().mkpath(snapshots));
    defaults.setObjectForKey(snapshots, QStringLiteral("snapshot_directory"));
    defaults.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    // 255, 255 and 253 bytes with the suffix.
    const QString stems[] = {QString(248, u'L'), QString(124, QChar(0x00E9)), QString(82, QChar(0x821E))};
    // Counted with the 7 bytes of the suffix: 248 one-byte letters give 255, 124 two-byte letters
    // 248 and so 255, and 82 three-byte characters 246 and so 253. One more of the last kind would
    // make 256.
    for (const QString &stem : stems) {
        SCOPED_TRACE(stem.left(2).toStdString());
        const QString folder = path(QStringLiteral("shows"));
        // A fresh folder for each name, so the search for leftovers at the end sees only what this
        // round wrote.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString show = QDir(folder).filePath(stem + QStringLiteral(".qzcues"));
        QZCueDocument doc;
        doc.windowControllerDidLoadNib();
        doc.undoManager().setGroupsByEvent(false);
        // Changes the title of the show, not its file name, so that each save has new bytes to
        // write over the old ones.
        const auto rename = [&](const char *name) {
            doc.undoManager().beginUndoGrouping();
            doc.settings().setUndoableShow(QLatin1String(name));
            doc.undoManager().endUndoGrouping();
        };
        CTError error;
        ASSERT_TRUE(doc.saveDocumentAs(show, &error)) << error.description().toStdString();
        // The first save met no file; these two replace an existing one, which is where a
        // temporary file beside the long name comes in.
        for (const char *name : {"Second", "Third"}) {
            rename(name);
            ASSERT_TRUE(doc.saveDocument(&error)) << name << ": " << error.description().toStdString();
            EXPECT_TRUE(bytesOf(show).contains(name));
        }
        // The copy, written over at each change.
        const QString copy = QZCueDocument::temporaryFilePathForShow(show);
        // The second title contains the first. In this order each round proves a new write: the
        // text of the first copy would not satisfy the search for "Copied again".
        for (const char *name : {"Copied", "Copied again"}) {
            rename(name);
            ASSERT_TRUE(doc.saveTemporaryFile());
            QZBackgroundFileWriter::shared().waitUntilIdle();
            EXPECT_TRUE(bytesOf(copy).contains(name)) << copy.toStdString();
            EXPECT_TRUE(doc.temporaryCopyProblem().isEmpty()) << doc.temporaryCopyProblem().toStdString();
        }
        // Writes plain bytes over the show's file, because only the name matters for this way of
        // writing. The second round replaces what the first one wrote.
        for (const QByteArray &bytes : {QByteArray("shown first"), QByteArray("shown first again")}) {
            ASSERT_TRUE(writeFileShownFirst(show, bytes, &error)) << error.description().toStdString();
            EXPECT_EQ(bytesOf(show), bytes);
        }
        // A lock file next to the show is a normal companion and not a leftover, so its name is
        // let through.
        const QString lock = QFileInfo(CTFileLock::lockPathForFile(show)).fileName();
        // Hidden files are listed as well, since a temporary file with a leading dot would
        // otherwise go unseen.
        for (const QString &left : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(left == QFileInfo(show).fileName() || left == lock) << "left behind: " << left.toStdString();
        // This folder is not emptied between the rounds and collects snapshots and copies of
        // several shows, so only the suffix is checked; a temporary file of another kind would
        // stand out.
        for (const QString &left : QDir(snapshots).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(left.endsWith(QStringLiteral(".qzcues"))) << "left behind: " << left.toStdString();
    }
    defaults.removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    defaults.removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// A big show's temporary copy follows a burst of edits: the show's thread
// takes a snapshot of the show and goes on; the copy's text is made on the
// writer's own thread (held here, the copy waits for it while the edits go
// on), and once let go the copy holds the last edit within seconds, exactly
// as the show file would.
TEST_F(ShowFileTest, ABigShowsCopyKeepsUpWithABurstOfEditsAndIsMadeOffTheShowsThread)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setObjectForKey(path(QStringLiteral("snapshots")), QStringLiteral("snapshot_directory"));
    defaults.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    doc.setUndoableNumberOfChannels(24);
    doc.patchOneToOne();
    const auto setup = doc.channelsSetup();
    // Ten thousand cues with 24 channels each make 240,000 levels, enough for the work of writing
    // the text to show if it were done on the show's thread.
    constexpr int kCues = 10000;
    for (int i = 1; i <= kCues; ++i) {
        const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(i), true, setup.get());
        // The level (n + i) % 101 runs through 0 to 100, so neighbouring cues differ and the text
        // cannot shrink to repeats. Channel 24 in cue 77 gives 101 % 101, which is 0.
        for (int n = 1; n <= 24; ++n)
            cue->setChannelSubindexLevel(n, 0, float((n + i) % 101));
    }
    // Drops what building the show left on the undo stack, so the burst starts from a clean one.
    doc.undoManager().removeAllActions();
    CTError error;
    ASSERT_TRUE(doc.saveDocumentAs(path(QStringLiteral("Big.qzcues")), &error));
    const QString copy = QZCueDocument::temporaryFilePathForShow(doc.fileURL());

    QZBackgroundFileWriter &writer = QZBackgroundFileWriter::shared();
    // Holds the writer's thread back until the test lets it go. The shared form of the future can
    // be copied into the job, which a plain std::future cannot.
    std::promise<void> letGo;
    std::shared_future<void> held = letGo.get_future().share();
    // Set on the writer's thread and read on this one, hence atomic.
    std::atomic<bool> holding{false};
    // The job says that it has started and then waits, so whatever is queued after it waits too.
    // It returns no bytes, as only its blocking is of use.
    writer.writeMade(path(QStringLiteral("held")), [held, &holding]() -> std::optional<QByteArray> {
        holding = true;
        held.wait();
        return std::nullopt;
    });
    // The edits must not begin before the writer is really held; otherwise a copy could slip
    // through first and the check that none exists would fail now and then.
    ASSERT_TRUE(waitFor([&] { return holding.load(); }, 30000));

    // An operator correcting cues through the list, one edit every 0.2 s.
    constexpr int kEdits = 10;
    for (int i = 1; i <= kEdits; ++i) {
        doc.undoManager().beginUndoGrouping();
        doc.settings().setUndoableShow(QStringLiteral("Burst %1").arg(i));
        // The index i * 997 % 10000 spreads the edits over the list: 997 for the first and 9970
        // for the tenth. Each step thus changes both the title and a cue far from the previous
        // one.
        doc.setCueChannelSubindexLevel(doc.cues()->cues()[size_t(i * 997 % kCues)], 7, 0, 100);
        doc.undoManager().endUndoGrouping();
        // Keeps the event loop turning for 200 ms, so that whatever the show starts after an edit
        // can start while the burst is still going on.
        const QDeadlineTimer pause(200);
        while (!pause.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // About two seconds of events have passed and a copy is surely due, yet its text cannot be
    // made while the writer is held.
    EXPECT_FALSE(QFile::exists(copy)) << "the copy's text is made on the writer's thread, which is held";
    letGo.set_value();
    // Looks for the last title, not merely for a file: a copy of an earlier state may be written
    // first.
    EXPECT_TRUE(waitFor([&] { return bytesOf(copy).contains(QByteArrayLiteral("Burst 10")); }, 30000))
        << "the copy did not take the last edit";
    // The copy may still be replaced after the last title was seen; the byte comparison needs it
    // at rest.
    writer.waitUntilIdle();
    // What the copy should hold: the show's own tree and, added at its end, the element with the
    // path of the show it belongs to.
    const auto file = doc.xmlObject();
    file->addChildWithIdent(QLatin1String(QZCueDocument::kTemporaryCopyOfElement))
        ->setData(QFileInfo(doc.fileURL()).canonicalFilePath());
    // Compared inside EXPECT_TRUE, so a difference prints the message and not two very large
    // files.
    EXPECT_TRUE(bytesOf(copy) == file->nsdataWithDocType(QString())) << "the copy holds the show as its file would";
    defaults.removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    defaults.removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// The write fails on the writer's thread, after the call has returned. The failure must reach the
// log and the show, and leave no half-written file.
TEST_F(ShowFileTest, AFailedTemporaryWriteIsLoggedAndLeavesNoFile)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    const QString snapshots = path(QStringLiteral("snapshots"));
    defaults.setObjectForKey(snapshots, QStringLiteral("snapshot_directory"));
    defaults.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    // Only gives the show a path, from which the name of the copy follows; no file is saved there.
    doc.setFileURL(path(QStringLiteral("Show.qzcues")));
    // A folder in the place of the temporary file: the write cannot replace it.
    const QString copy = QZCueDocument::temporaryFilePathForShow(doc.fileURL());
    // mkpath makes the snapshot folder along the way, so the folder at the copy's own path is the
    // one thing in the way of the write.
    ASSERT_TRUE(QDir().mkpath(copy));
    {
        LogCapture log(path(QStringLiteral("tessaline.log")));
        // True only means that the copy was handed to the writer. The result comes later.
        EXPECT_TRUE(doc.saveTemporaryFile());
        QZBackgroundFileWriter::shared().waitUntilIdle();
        EXPECT_TRUE(log.text().contains(QFileInfo(copy).fileName())) << log.text().toStdString();
    }
    // The show is told on the main thread, for its window to say.
    EXPECT_TRUE(waitFor([&] { return doc.temporaryCopyProblem().contains(QFileInfo(copy).fileName()); }))
        << doc.temporaryCopyProblem().toStdString();
    // Lists files only, so the folder made above does not count. A temporary file of the failed
    // write would.
    EXPECT_TRUE(QDir(snapshots).entryList(QDir::Files).isEmpty());
    defaults.removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    defaults.removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// Two reverts of one show: the first reads a good file and replaces everything, the second meets a
// damaged file and must leave the show untouched.
TEST_F(ShowFileTest, RevertReplacesTheWholeShowOrNothing)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    auto scene = QZLiveScene::liveScene();
    // One scene in the saved file. If a revert added the file's scenes to those already there, the
    // count would become two.
    doc.windowAttributes().scenes().setScenes({scene});
    CTError error;
    const QString file = path(QStringLiteral("show.qzcues"));
    ASSERT_TRUE(doc.saveDocumentAs(file, &error));

    doc.createNotes();
    doc.settings().setShow(QStringLiteral("edited"));
    // setShow is used without undo here, so the change count is raised by hand to make the show
    // count as edited.
    doc.updateChangeCount(CTDocument::ChangeKind::Done);
    ASSERT_TRUE(doc.revertDocumentToSaved(&error)) << error.description().toStdString();
    EXPECT_FALSE(doc.notes()); // the file has none
    EXPECT_NE(doc.settings().show(), QStringLiteral("edited"));
    EXPECT_EQ(doc.windowAttributes().scenes().count(), 1); // not doubled
    EXPECT_EQ(doc.numberOfChannels(), 100);
    EXPECT_FALSE(doc.isDocumentEdited());

    doc.settings().setShow(QStringLiteral("edited again"));
    // The text breaks off inside the channel count and names more channels than a show can have.
    // The 5000 must not get as far as the patch.
    ASSERT_TRUE(writeFileSafely(file, "<?xml version=\"1.0\"?>\n<qzcues>\n<number_of_channels>5000"));
    EXPECT_FALSE(doc.revertDocumentToSaved(&error));
    EXPECT_EQ(doc.settings().show(), QStringLiteral("edited again"));
    EXPECT_EQ(doc.numberOfChannels(), 100);
}

// Checks the limits of the three channel commands, that a refused one leaves no trace, and that an
// undo brings back the very objects from before.
TEST_F(ShowFileTest, ChannelCountInsertAndDeleteWithUndo)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    // Toggled twice, so the main patch is in use while an alternate exists; inserts and deletes
    // have to change both.
    doc.toggleAlternateChannelsSetup();
    doc.toggleAlternateChannelsSetup(); // back to the main patch; the alternate stays
    ASSERT_TRUE(doc.altChannelsSetup());
    CTUndoManager &undo = doc.undoManager();
    undo.setGroupsByEvent(false);
    // The toggles may have left undo steps behind. With an empty stack, canUndo below speaks only
    // of the refused call.
    undo.removeAllActions();

    struct Refusal
    {
        const char *what;
        std::function<bool()> call;
    };
    // With 100 channels an insert takes positions 1 to 101, where 101 adds at the end, and a
    // delete takes 1 to 100. The count itself may be 1 to 2048. Each entry lies just outside one
    // of these limits.
    const QList<Refusal> refusals{
        {"count 0", [&] { return doc.setUndoableNumberOfChannels(0); }},
        {"count 2049", [&] { return doc.setUndoableNumberOfChannels(2049); }},
        {"insert 0", [&] { return doc.undoableInsertChannel(0); }},
        {"insert past the end", [&] { return doc.undoableInsertChannel(102); }},
        {"delete 0", [&] { return doc.undoableDeleteChannel(0); }},
        {"delete past the end", [&] { return doc.undoableDeleteChannel(101); }},
    };
    for (const auto &refusal : refusals) {
        EXPECT_FALSE(refusal.call()) << refusal.what;
        // A step left by a refused command would make the next Undo appear to do nothing.
        EXPECT_FALSE(undo.canUndo()) << refusal.what;
    }
    // The pointers are kept to compare identity afterwards, not only content. Holding them also
    // keeps the objects alive, so a new one cannot turn up at the same address.
    const auto setup = doc.channelsSetup();
    const auto alternate = doc.altChannelsSetup();
    const auto cues = doc.cues();
    ASSERT_TRUE(doc.undoableInsertChannel(101));
    EXPECT_EQ(doc.numberOfChannels(), 101);
    // The patch that is not in use grows as well, so a later toggle finds the same number of
    // channels.
    EXPECT_EQ(doc.altChannelsSetup()->numberOfChannels(), 101);
    undo.undo();
    // The undo puts the former lists and patches back in place and does not edit the new ones
    // backwards, so nothing can be lost in the way back.
    EXPECT_EQ(doc.channelsSetup(), setup);
    EXPECT_EQ(doc.altChannelsSetup(), alternate);
    EXPECT_EQ(doc.cues(), cues);
    EXPECT_EQ(doc.numberOfChannels(), 100);
    ASSERT_TRUE(doc.undoableDeleteChannel(100));
    EXPECT_EQ(doc.numberOfChannels(), 99);
    ASSERT_TRUE(doc.setUndoableNumberOfChannels(2048));
    // With 2048 channels even a valid position is refused, since the insert would push the last
    // channel out.
    EXPECT_FALSE(doc.undoableInsertChannel(1)); // full
    // Two steps are on the stack: the first undo goes from 2048 back to 99, the second from 99 to
    // 100. The refused insert has none.
    undo.undo();
    undo.undo();
    EXPECT_EQ(doc.numberOfChannels(), 100);
}

// Every channel number the show holds follows an inserted or deleted channel
// in one undo step: the park, unpark and command actions of cues, groups and
// sequence events, the rows of channel effects and the boxes of a custom
// channel layout. Judged in the saved file and where the effect plays; an
// undo brings the file back byte for byte.
TEST_F(ShowFileTest, InsertAndDeleteChannelMoveEveryChannelNumberTheShowHolds)
{
    // The playback runs on this clock, which moves only when the test sets it, so fades and
    // effects do not depend on the speed of the machine.
    const auto clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    // Registered as the shared manager although it is a local. It has to be taken out again at the
    // end, after the show that uses it is gone.
    QZFadeBufferManager::setSharedFadeBufferManager(&manager);
    const auto out = std::make_shared<test::CapturingOutput>();
    manager.setInterfacesForDMXOutput({out});
    // On the heap, so that the show can be destroyed at a chosen moment before the manager is
    // unregistered.
    auto show = std::make_unique<test::Show>(clock, &manager);
    show->live().windowDidBecomeKey();
    QZCueDocument &doc = show->doc;
    CTUndoManager &undo = doc.undoManager();
    undo.setGroupsByEvent(false);
    double now = 1000;
    // The level the lamp at the address shows after the next pass.
    const auto wire = [&](int address) {
        // Each call moves the time on by 0.05, runs one output pass and handles the events it
        // caused. Calling it is therefore what makes the playback go forward. Address 54 is found
        // at index 53.
        clock->set(now += 0.05);
        manager.runPass();
        drainEvents();
        return int(out->levels[size_t(address - 1)]);
    };
    // The same number 54 stands for a channel in some pieces, and for a cue or a dimmer address in
    // others. Ranges, lists, a copy command and a MIDI action are mixed in, so a plain replacement
    // of numbers would be caught.
    const QString actions = QStringLiteral("park:54@50;unpark:3>5;midi-pc:1/5;command:54@50;command:1/5*FL;"
                                           "command:cue:54;command:12@record:54;command:dimmer:54@50;"
                                           "command:1>5&54&54/60@40;command:54 copyTo: 3");
    // Cue 1 lights channel 54 (the lamp at address 54) and is on stage.
    show->cue(1, 54, 54, 100, 0, 0)->setActionsWithString(actions);
    show->playback->setLiveCueNextCue(doc.cues()->existingCueForCueNumber(1));
    show->live().go();
    // Level 100 reaches the output as 255. This has to hold before the channels move, or the lamp
    // checks below would prove nothing.
    ASSERT_EQ(wire(54), 255);
    // The same text goes into a cue, a group and a sequence event, because each of these is kept
    // in a different list.
    doc.groups()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get())->setActionsWithString(actions);
    QZSequenceList &sequences = show->playback->sequenceList();
    sequences.addNewSequence();
    sequences.sequenceAtIndex(0)->addNewEvent();
    sequences.sequenceAtIndex(0)->eventAtIndex(0)->setActionsWithString(actions);
    QZEffectList &effects = show->playback->effectList();
    effects.addNewChannelEffect();
    auto effect = std::dynamic_pointer_cast<QZChannelBasedEffect>(effects.effectAtIndex(0));
    effect->setName(QStringLiteral("Rows"));
    // The first row is for channel 3 and the second for channel 54: one below and one above the
    // place where the insert happens.
    effect->setEffectChannelChannelNumber(effect->effectChannelAtIndex(0), 3);
    effect->addEffectChannelSubchannel(54, 0);
    // Two different levels, so that it can be told later which row lights which channel.
    effect->effectChannelAtIndex(0)->subchannelAtIndex(0)->setChannelSteps({30});
    effect->effectChannelAtIndex(1)->subchannelAtIndex(0)->setChannelSteps({40});
    effect->generateCues();
    effect->setEffectTime(test::cueTime(0, 0, 10));
    // A custom layout with boxes placed for channels 3, 4, 53 and 54.
    const auto &layout = doc.currentDisplayConfig();
    layout->setChannelDisplayFlagTo(QZDisplayConfig::kCustomLayoutFlag, true);
    QZDisplayConfig::ChannelBoxes boxes;
    // Channels on both sides of the insert at 4 and of the delete at 50, and the two that the
    // second delete is about.
    for (const qint64 channel : {3, 4, 53, 54})
        boxes.append(std::make_shared<QZChannelBox>(channel, QRectF(double(channel) * 10, 0, 10, 10)));
    layout->setChannelBoxes(boxes);

    // What the saved file holds by channel number: the actions of the cue
    // and the sequence event, the effect's rows and the layout's boxes; and
    // the group's actions.
    const auto saved = [&doc] {
        // Every element at the end of the path, in file order.
        const std::function<void(const CTXMLObject &, QStringList, QStringList &)> collect =
            [&collect](const CTXMLObject &element, QStringList path, QStringList &found) {
                // The path is used up, so this element is one of those looked for and its text is
                // taken.
                if (path.isEmpty()) {
                    found << element.data();
                    return;
                }
                // The path was passed by value, so each branch shortens its own copy and siblings
                // all search for the same rest.
                const QString next = path.takeFirst();
                for (const auto &child : element.allChildrenWithIdent(next))
                    collect(*child, path, found);
            };
        const auto root = doc.xmlObject();
        QStringList texts;
        for (const QString &path : {QStringLiteral("cues/cue/scriptpath"), 
                                    QStringLiteral("sequences/sequence/events/event/actions")})
            collect(*root, path.split(u'/'), texts);
        QStringList rows;
        collect(*root, QStringLiteral("effects/effect/effect_channels/ec/channel").split(u'/'), rows);
        // Joined into one line, so the rows of the effect read as "3,54" in the comparison.
        texts << rows.join(u',');
        QStringList boxChannels;
        collect(*root, QStringLiteral("display_configs/configs/dc/chan_boxes/cb/c").split(u'/'), boxChannels);
        texts << boxChannels.join(u',');
        // Groups keep their actions in the show alone.
        texts << doc.groups()->cues().at(0)->actionsStringRepresentation();
        return texts.join(u'\n').toStdString();
    };
    // Puts an expected result together in the order in which saved() collects it: the actions of
    // the cue and of the event, the rows, the boxes, and last the actions of the group.
    const auto all = [](const QString &actionsText, const char *rows, const char *boxChannels) {
        return QStringList{actionsText, actionsText, QString::fromLatin1(rows), QString::fromLatin1(boxChannels),
                           actionsText}
            .join(u'\n')
            .toStdString();
    };
    const std::string before = saved();
    // Makes sure that the paths above really find their elements; a wrong path would give an empty
    // line here and not only in a later step.
    ASSERT_EQ(before, all(actions, "3,54", "3,4,53,54"));
    // The show as saved, but for the output state the playback keeps.
    const auto showBytes = [&doc] {
        const auto root = doc.xmlObject();
        root->removeChildrenWithIdent(QStringLiteral("outputstate"));
        return root->nsdataWithDocType(QString()).toStdString();
    };
    const std::string beforeBytes = showBytes();
    // Channel lists in command texts move; cue numbers and dimmer (address)
    // numbers do not.
    const std::string inserted =
        all(QStringLiteral("park:55@50;unpark:3>6-4;midi-pc:1/5;command:55@50;command:1/6-4*FL;command:cue:54;"
                           "command:13@record:54;command:dimmer:54@50;command:1>6-4&55&55/61@40;command:55copyTo: 3"),
            "3,55", "3,5,54,55");

    // Inserting at 4 moves 54 to 55, and a range that spans the new channel leaves it out: 1/5
    // becomes 1/6-4. From the original numbers, deleting 50 turns 54/60 into 53/59. Deleting 53
    // then removes the lamp's channel, so the list 1>5&53&53/59 keeps 1>5&53/58.
    const struct
    {
        const char *step;
        std::function<void()> act;
        std::string expected;
        // The lamp cue 1 lit keeps its level on stage while it has a channel.
        int lamp;
    } steps[] = {
        {"insert 4", [&] { ASSERT_TRUE(doc.undoableInsertChannel(4)); }, inserted, 255},
        {"undo", [&] { undo.undo(); }, before, 255},
        {"redo", [&] { undo.redo(); }, inserted, 255},
        {"undo again", [&] { undo.undo(); }, before, 255},
        {"delete 50", [&] { ASSERT_TRUE(doc.undoableDeleteChannel(50)); },
         all(QStringLiteral("park:53@50;unpark:3>5;midi-pc:1/5;command:53@50;command:1/5*FL;command:cue:54;"
                            "command:12@record:54;command:dimmer:54@50;command:1>5&53&53/59@40;command:53copyTo: 3"),
             "3,53", "3,4,52,53"),
         255},
        // The deleted channel goes as its levels do; a command piece left
        // without a channel goes with it.
        {"delete 53", [&] { ASSERT_TRUE(doc.undoableDeleteChannel(53)); },
         all(QStringLiteral("park:@50;unpark:3>5;midi-pc:1/5;command:;command:1/5*FL;command:cue:54;"
                            "command:12@record:54;command:dimmer:54@50;command:1>5&53/58@40;command:"),
             "3", "3,4,52"),
         0},
    };
    // The steps run on one show in this order, each from the state the last one left. The numbers
    // of the second delete make sense only after the first.
    for (const auto &step : steps) {
        step.act();
        EXPECT_EQ(saved(), step.expected) << step.step;
        // The channel gets a new number but keeps its address, so the lamp at 54 stays lit until
        // its channel is deleted. Address 53 must not light up on the way.
        EXPECT_EQ(wire(54), step.lamp) << step.step;
        EXPECT_EQ(wire(53), 0) << step.step;
    }
    // One undo for each of the two deletes.
    undo.undo();
    undo.undo();
    // Compares the whole file without the output state, so it also covers channel numbers that
    // saved() does not collect.
    EXPECT_EQ(showBytes(), beforeBytes) << "both deletes undone";
    EXPECT_EQ(wire(54), 255) << "the deleted channel comes back lit";

    // Where it plays: after an insert at 4 the effect lights channel 55,
    // which is the lamp its row named as 54.
    ASSERT_TRUE(doc.undoableInsertChannel(4));
    effects.executeEFXScript(QStringLiteral("EFXstart:Rows"));
    // Ten passes move the clock on by half a second. The address given to wire() does not matter
    // here, as its result is not used.
    for (int pass = 0; pass < 10; ++pass)
        wire(1);
    const auto &subs = *show->playback->subBuffer();
    // Row 54 now names channel 55 and brings its level 40 along, channel 54 gets nothing, and row
    // 3 below the insert stays where it was.
    EXPECT_NEAR(subs.levelForChannelSubindex(55, 0), 40, 1e-6);
    EXPECT_EQ(subs.levelForChannelSubindex(54, 0), 0);
    EXPECT_NEAR(subs.levelForChannelSubindex(3, 0), 30, 1e-6);
    // The show goes first, while its manager is still registered; only then is the shared pointer
    // cleared, before the local manager itself ends.
    show.reset();
    QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
}

// Looks more closely at a revert: which objects stay the same, which are new, what becomes of
// edits the file does not have, and that the lock on the live state is free during the slow
// reading.
TEST_F(ShowFileTest, RevertReadsOffTheLiveStateLockAndDropsEditsTheFileLacks)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    doc.windowAttributes().scenes().setScenes({QZLiveScene::liveScene()});
    doc.settings().setShow(QStringLiteral("saved"));
    doc.cues()->cueForNumberStringCreateChannelsSetup(QStringLiteral("3"), true, doc.channelsSetup().get());
    CTError error;
    const QString file = path(QStringLiteral("show.qzcues"));
    ASSERT_TRUE(doc.saveDocumentAs(file, &error));
    // A newer file warns while it is read: the moment to look at the lock.
    ASSERT_TRUE(writeFileSafely(file, replaced(bytesOf(file), "<filevers>3.200000<", "<filevers>3.300000<")));

    // Addresses taken before the revert. Windows hold on to these objects, so they must be
    // refilled in place and not replaced.
    QZShowSettings *settings = &doc.settings();
    QZCueDocWindowAttributes *attributes = &doc.windowAttributes();
    QZLiveScenes *scenes = &attributes->scenes();
    const auto liveCue = doc.liveCue();
    // Used twice, before the revert that works and before the one that fails, so both start from
    // the same kinds of change: a group, a cue, notes, a scene, an alternate patch and a title.
    auto edits = [&] {
        doc.groups()->cueForNumberStringCreateChannelsSetup(QStringLiteral("5"), true, doc.channelsSetup().get());
        doc.cues()->cueForNumberStringCreateChannelsSetup(QStringLiteral("7"), true, doc.channelsSetup().get());
        doc.createNotes();
        doc.windowAttributes().scenes().addNewScene();
        doc.toggleAlternateChannelsSetup();
        doc.settings().setShow(QStringLiteral("edited"));
        doc.updateChangeCount(CTDocument::ChangeKind::Done);
    };
    edits();
    ASSERT_EQ(doc.groups()->count(), 1);
    const auto editedCues = doc.cues();

    bool lockFreeWhileReading = false;
    presenter->onAlert = [&] {
        // Tried from another thread, because a thread that already holds a lock cannot find out by
        // trying it again. get() waits for the answer, so the flag is set before the alert
        // returns.
        lockFreeWhileReading = std::async(std::launch::async, [&] {
                                   const bool free = doc.liveStateLock().try_lock();
                                   // Given back at once, or the revert would wait for it for good
                                   // when it comes to put the new content in place.
                                   if (free)
                                       doc.liveStateLock().unlock();
                                   return free;
                               }).get();
    };
    ASSERT_TRUE(doc.revertDocumentToSaved(&error)) << error.description().toStdString();
    // The hook refers to locals of this test and has done its work.
    presenter->onAlert = nullptr;
    // One message only, so the file was read once.
    EXPECT_EQ(presenter->messages, QStringList{QStringLiteral("Warning:  Newer File Version")});
    EXPECT_TRUE(lockFreeWhileReading);

    EXPECT_FALSE(doc.groups()->existingCueForNumberString(QStringLiteral("5")));
    EXPECT_FALSE(doc.notes());
    // The scene that was added is gone and the saved one is there once.
    EXPECT_EQ(doc.windowAttributes().scenes().count(), 1);
    EXPECT_FALSE(doc.altChannelsSetup());
    EXPECT_FALSE(doc.usingAlternateChannelsSetup());
    EXPECT_EQ(doc.settings().show(), QStringLiteral("saved"));
    EXPECT_EQ(doc.numberOfChannels(), 100);
    EXPECT_FALSE(doc.isDocumentEdited());
    // The old undo steps refer to cues and lists that the show no longer has, so the stack has to
    // be empty.
    EXPECT_FALSE(doc.undoManager().canUndo());
    // What the windows hold stays the same object; the lists are new and belong to this show.
    EXPECT_EQ(&doc.settings(), settings);
    EXPECT_EQ(&doc.windowAttributes(), attributes);
    EXPECT_EQ(&doc.windowAttributes().scenes(), scenes);
    EXPECT_EQ(doc.liveCue(), liveCue);
    EXPECT_NE(doc.cues(), editedCues);
    // The lists and each entry in them must name this show as their document, since they were read
    // from the file and then handed over.
    for (const auto &list : {doc.cues(), doc.groups(), doc.subs()}) {
        EXPECT_EQ(list->document(), &doc);
        for (const auto &entry : list->cues())
            EXPECT_EQ(entry->document(), &doc);
    }
    ASSERT_TRUE(doc.cueForString(QStringLiteral("3")));
    EXPECT_FALSE(doc.cueForString(QStringLiteral("7")));
    // The live cue is the same object as before, but the cue it points to has to come from the new
    // list. It is the only cue in the file, so its index is 0.
    ASSERT_TRUE(doc.liveCue()->currentCue());
    EXPECT_EQ(doc.liveCue()->currentCue()->document(), &doc);
    EXPECT_EQ(doc.cues()->indexOfCue(doc.liveCue()->currentCue().get()), 0);
    EXPECT_EQ(doc.currentQZCueForCuesheet(), doc.liveCue()->currentCue());

    // A file that cannot be read changes nothing.
    edits();
    // Kept to show that a failed revert leaves the same objects in place and does not rebuild
    // equal ones.
    const auto cues = doc.cues();
    const auto groups = doc.groups();
    const auto notes = doc.notes();
    const auto setup = doc.channelsSetup();
    // The first 200 bytes only, so the root element is never closed.
    ASSERT_TRUE(writeFileSafely(file, bytesOf(file).left(200)));
    EXPECT_FALSE(doc.revertDocumentToSaved(&error));
    EXPECT_FALSE(error.localizedFailureReason.isEmpty());
    EXPECT_EQ(doc.cues(), cues);
    EXPECT_EQ(doc.groups(), groups);
    EXPECT_TRUE(doc.groups()->existingCueForNumberString(QStringLiteral("5")));
    EXPECT_EQ(doc.notes(), notes);
    EXPECT_EQ(doc.channelsSetup(), setup);
    EXPECT_TRUE(doc.altChannelsSetup());
    // The scene from the file and the one that the second round of edits added.
    EXPECT_EQ(doc.windowAttributes().scenes().count(), 2);
    EXPECT_EQ(doc.settings().show(), QStringLiteral("edited"));
    EXPECT_TRUE(doc.isDocumentEdited());
    // The flag has to be cleared on the way out of a failure as well, or the show would go on as
    // if the revert were still running.
    EXPECT_FALSE(doc.isReverting());
}

// The output profiles belong to a patch and have to change with it when the other one is put in
// use, in memory as well as in the file.
TEST_F(ShowFileTest, EachPatchKeepsItsOwnOutputProfiles)
{
    QZCueDocument blank;
    blank.windowControllerDidLoadNib();
    QZCueDocument doc;
    CTError error;
    // The search text has no closing bracket, so it fits the cues element whether it is empty or
    // not. The profiles are put in just before it.
    ASSERT_TRUE(doc.readFromDataOfTypeError(replaced(dataOf(blank), "<cues", "<profiles>1=2,5=3</profiles>\n<cues"),
                                            kType, &error));
    EXPECT_EQ(doc.profilesString(), QStringLiteral("1=2,5=3"));
    // The first toggle makes a copy of the patch, with the same profiles.
    doc.toggleAlternateChannelsSetup();
    EXPECT_EQ(doc.profilesString(), QStringLiteral("1=2,5=3"));
    // Now the alternate is in use, so this changes its profiles; the main patch keeps the ones it
    // had.
    doc.setProfilesString(QStringLiteral("7=1"));
    doc.toggleAlternateChannelsSetup();
    EXPECT_EQ(doc.profilesString(), QStringLiteral("1=2,5=3"));
    // alternateProfilesString speaks of the patch that is not in use at the moment, which after
    // this toggle is the one with 7=1.
    EXPECT_EQ(doc.alternateProfilesString(), QStringLiteral("7=1"));

    // Saved and opened again, each patch comes back with its own profiles.
    QZCueDocument reopened;
    ASSERT_TRUE(reopened.readFromDataOfTypeError(dataOf(doc), kType, &error));
    EXPECT_EQ(reopened.profilesString(), QStringLiteral("1=2,5=3"));
    EXPECT_EQ(reopened.alternateProfilesString(), QStringLiteral("7=1"));
    reopened.toggleAlternateChannelsSetup();
    EXPECT_EQ(reopened.profilesString(), QStringLiteral("7=1"));
    const QByteArray saved = dataOf(reopened);
    // In the file, too, profiles belongs to the patch in use and alt_profiles to the other. After
    // the toggle the two have changed places.
    EXPECT_NE(saved.indexOf("<profiles>7=1</profiles>"), -1);
    EXPECT_NE(saved.indexOf("<alt_profiles>1=2,5=3</alt_profiles>"), -1);

    // A patch with the default profiles gets them back, not the other patch's.
    reopened.setProfilesString(QString());
    // The default is a null string. Switching away and back must not turn it into the profiles of
    // the other patch.
    reopened.toggleAlternateChannelsSetup();
    EXPECT_EQ(reopened.profilesString(), QStringLiteral("1=2,5=3"));
    reopened.toggleAlternateChannelsSetup();
    EXPECT_TRUE(reopened.profilesString().isNull());
    // Default profiles are not written at all. The text with its opening bracket does not match
    // alt_profiles, which is still there.
    EXPECT_EQ(dataOf(reopened).indexOf("<profiles>"), -1);
    // Copies carry the profiles along with the patch.
    reopened.copyAltPatch(); // the alternate is in use: the stored main becomes its copy
    EXPECT_TRUE(reopened.alternateProfilesString().isNull());
    // Changes the patch in use only, so the copy that follows has something to take away.
    reopened.setProfilesString(QStringLiteral("9=9"));
    reopened.copyMainPatch(); // back to the stored main's (default) profiles
    EXPECT_TRUE(reopened.profilesString().isNull());
}

// The other round trips start from bytes that the program wrote itself. This file was made by
// hand, so a mistake that reading and writing share cannot hide.
TEST_F(ShowFileTest, HandWrittenRichShowOpensAndSavesBackIdentical)
{
    // The folder is a string literal set when the tests are built, joined to the rest of the path
    // by the compiler.
    const QString fixture = QStringLiteral(TESSALINE_TEST_DATA_DIR "/document/rich_show.qzcues");
    const QByteArray original = bytesOf(fixture);
    // A fixture that cannot be found reads as empty; this stops the test with the right cause.
    ASSERT_FALSE(original.isEmpty());
    QZCueDocument doc;
    CTError error;
    ASSERT_TRUE(doc.readFromURLOfTypeError(fixture, kType, &error)) << error.description().toStdString();
    doc.windowControllerDidLoadNib();
    // Four channels, and the loading of the window does not fill them up to 100.
    EXPECT_EQ(doc.numberOfChannels(), 4);
    EXPECT_FALSE(doc.trackingMode());
    EXPECT_EQ(doc.settings().venue(), QStringLiteral("Th\u00e9\u00e2tre du Globe"));
    EXPECT_TRUE(doc.patchIsLocked());
    ASSERT_TRUE(doc.altChannelsSetup());
    EXPECT_FALSE(doc.usingAlternateChannelsSetup());
    EXPECT_EQ(doc.profilesString(), QStringLiteral("1=2,3=1"));
    EXPECT_EQ(doc.alternateProfilesString(), QStringLiteral("5=3"));
    EXPECT_EQ(doc.cues()->count(), 2);
    ASSERT_TRUE(doc.cueForString(QStringLiteral("2.5")));
    // Hex bf is 191, and 191 of 255 is 74.9 percent. One byte cannot hold 75 exactly, hence the
    // tolerance.
    EXPECT_NEAR(doc.cueForString(QStringLiteral("2.5"))->levelForChannelSubindex(3, 0), 75.0, 0.2); // "Hbf"
    EXPECT_TRUE(doc.subForString(QStringLiteral("1")));
    ASSERT_TRUE(doc.notes());
    EXPECT_EQ(doc.notes()->notes().size(), 2);
    EXPECT_EQ(doc.notes()->notes().at(1)->imageDataType(), CTNote::ImageKind::PDF);
    EXPECT_EQ(doc.windowAttributes().scenes().count(), 2);
    EXPECT_TRUE(doc.windowAttributes().liveWindowSceneMode());
    EXPECT_EQ(doc.masterDisplayMode(), 4);
    EXPECT_EQ(dataOf(doc), original);
}

// A file from before 1.35, or one without a version, carries no marks that can be relied on, so
// the reader marks the levels that differ from the cue before. Newer files are taken as written.
TEST_F(ShowFileTest, OlderFilesMarkTheirCueDifferences)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    const auto setup = doc.channelsSetup().get();
    // Both cues have channel 1 at 100 and only the second has channel 2, at 50. No marks are set,
    // so one that is found after reading was made by the reader.
    doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, setup)->setChannelSubindexLevel(1, 0, 100);
    const auto second = doc.cues()->cueForCueNumberCreateChannelsSetup(2, true, setup);
    second->setChannelSubindexLevel(1, 0, 100);
    second->setChannelSubindexLevel(2, 0, 50);
    // The tree as it stands: a save would mark the differences itself first.
    const QByteArray current = doc.xmlObject()->nsdataWithDocType(QString());
    struct Case
    {
        const char *name;
        QByteArray data;
        bool marked;
    };
    // 1.2 and 1.35 lie on either side of the change. A missing version is treated like an old one.
    const QList<Case> cases{
        {"1.2", replaced(current, "<filevers>3.200000<", "<filevers>1.200000<"), true},
        {"no version", replaced(current, "<filevers>3.200000</filevers>\n", ""), true},
        {"1.35", replaced(current, "<filevers>3.200000<", "<filevers>1.350000<"), false},
        {"3.2", current, false},
    };
    for (const Case &c : cases) {
        QZCueDocument opened;
        CTError error;
        ASSERT_TRUE(opened.readFromDataOfTypeError(c.data, kType, &error)) << c.name;
        const auto cue = opened.cueForString(QStringLiteral("2"));
        ASSERT_TRUE(cue) << c.name;
        EXPECT_EQ(cue->markForChannelSubindex(2, 0), c.marked) << c.name; // differs from cue 1
        EXPECT_FALSE(cue->markForChannelSubindex(1, 0)) << c.name;        // the same as in cue 1
    }
    // Unlike a newer file, an older one is read without an alert.
    EXPECT_TRUE(presenter->messages.isEmpty());
}

// A save writes each cue's levels and marks as they stand and changes
// nothing in the show: a tracked edit is already in the cues it ran into, a
// level a cue holds unmarked stays (a file plays as written), and a group
// preset stays a preset, played on top of the cue's levels.
TEST_F(ShowFileTest, SavingWritesWhatEachCueHoldsAndChangesNothing)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    // The recording below runs on into later cues only while tracking is on.
    ASSERT_TRUE(doc.trackingMode());
    const auto setup = doc.channelsSetup().get();
    const auto first = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, setup);
    const auto second = doc.cues()->cueForCueNumberCreateChannelsSetup(2, true, setup);
    // Group 5 has channel 4 at 100, so the preset 5@40 in cue 3 plays channel 4 at 40 percent of
    // that, which is 40.
    const auto group = doc.groups()->cueForCueNumberCreateChannelsSetup(5, true, setup);
    group->setChannelSubindexLevel(4, 0, 100);
    group->setChannelSubindexMark(4, 0, true);
    const auto third = doc.cues()->cueForCueNumberCreateChannelsSetup(3, true, setup);
    third->addPreset(QStringLiteral("5@40"));
    // Recorded through the document and not set in the cue, so that it tracks: cues 2 and 3 get
    // the level without a mark.
    doc.recordCueChannelSubindexLevel(first, 1, 0, 50); // runs on into cues 2 and 3
    doc.recordCueChannelSubindexLevel(second, 2, 0, 100);
    third->setChannelSubindexLevel(3, 0, 70); // held, not marked
    // Taken before the save; the same bytes afterwards show that saving did not tidy up marks or
    // levels in memory.
    const QByteArray before = dataOf(doc);

    CTError error;
    ASSERT_TRUE(doc.saveDocumentAs(path(QStringLiteral("tracked.qzcues")), &error));
    EXPECT_EQ(dataOf(doc), before) << "the save changed the show";
    QZCueDocument opened;
    ASSERT_TRUE(opened.readFromURLOfTypeError(path(QStringLiteral("tracked.qzcues")), kType, &error));
    const auto cue2 = opened.cueForString(QStringLiteral("2"));
    const auto cue3 = opened.cueForString(QStringLiteral("3"));
    ASSERT_TRUE(cue2 && cue3);
    // Levels are kept in 255 steps of about 0.39, so 50 comes back as roughly 49.8 or 50.2 and a
    // tolerance of 0.5 is enough.
    EXPECT_NEAR(cue2->levelForChannelSubindex(1, 0), 50, 0.5); // tracked from cue 1 as it was recorded
    EXPECT_FALSE(cue2->markForChannelSubindex(1, 0));
    EXPECT_TRUE(cue2->markForChannelSubindex(2, 0));
    EXPECT_NEAR(cue3->levelForChannelSubindex(2, 0), 100, 0.5);
    // Tracking would give channel 3 nothing from the cues before. The level held without a mark
    // plays all the same, because the file is played as written.
    EXPECT_NEAR(opened.playedLevelForCueChannelSubindex(*cue3, 3, 0), 70, 0.5);
    EXPECT_FALSE(cue3->markForChannelSubindex(3, 0));
    EXPECT_NEAR(cue3->levelForChannelSubindex(4, 0), 0, 0.5) << "the preset stays a preset";
    // The cue itself has channel 4 at 0 and the played level is 40: the preset is added when the
    // cue plays and not written into its levels.
    EXPECT_NEAR(opened.playedLevelForCueChannelSubindex(*cue3, 4, 0), 40, 0.5); // from the group preset
}

// A refusal has to help the user find the place, so the reason must name the fault and a line,
// besides leaving the show and the file untouched.
TEST_F(ShowFileTest, DamagedFilesAreRefusedNamingTheFaultAndItsLine)
{
    const QString fixture = QStringLiteral(TESSALINE_TEST_DATA_DIR "/document/rich_show.qzcues");
    const QByteArray good = bytesOf(fixture);
    // The line numbers in the table belong to this fixture. Adding a line near its top means
    // changing them too.
    ASSERT_NE(good.indexOf("<chan n=\"2\">"), -1);
    ASSERT_NE(good.indexOf("<number_of_channels>4<"), -1);
    struct Case
    {
        const char *name;
        QByteArray data;
        const char *what; // a part of the reason
        int line;
    };
    const QList<Case> cases{
        // The quote never closes: the rest of the file would become one attribute.
        {"unclosed quote", replaced(good, "<chan n=\"2\">", "<chan n=\"2>"), "closing quote missing", 33},
        {"unclosed tag", replaced(good, "<venue>", "<venue"), "inside the tag", 11},
        {"mismatched close", replaced(good, "</venue>", "</vneue>"), "does not match", 11},
        {"unclosed element", replaced(good, "</channels_setup>", ""), "channels_setup", 0},
        {"second root", good + "<qzcues>\n</qzcues>\n", "after the end of the root", 0},
        {"count is a word", replaced(good, "<number_of_channels>4<", "<number_of_channels>lots<"), "lots", 17},
        {"count is nan", replaced(good, "<number_of_channels>4<", "<number_of_channels>nan<"), "nan", 17},
        {"count has an exponent", replaced(good, "<number_of_channels>4<", "<number_of_channels>1e9<"), "1e9", 17},
        {"count is a fraction", replaced(good, "<number_of_channels>4<", "<number_of_channels>4.5<"), "4.5", 17},
        {"count is empty", replaced(good, "<number_of_channels>4<", "<number_of_channels><"), "number of channels", 17},
    };
    for (const Case &c : cases) {
        // A replacement that found nothing would leave a good file, and the read would then
        // rightly succeed.
        ASSERT_NE(c.data, good) << c.name;
        // The name of the case becomes the file name, with blanks turned into underscores, so each
        // case has a file of its own.
        const QString file = path(QString::fromLatin1(c.name).replace(u' ', u'_') + QStringLiteral(".qzcues"));
        ASSERT_TRUE(writeFileSafely(file, c.data));
        QZCueDocument doc;
        doc.settings().setShow(QStringLiteral("kept"));
        CTError error;
        EXPECT_FALSE(doc.readFromURLOfTypeError(file, kType, &error)) << c.name;
        const QString reason = error.localizedFailureReason;
        EXPECT_TRUE(reason.contains(QLatin1String(c.what))) << c.name << ": " << reason.toStdString();
        EXPECT_TRUE(reason.contains(QLatin1String("line"))) << c.name << ": " << reason.toStdString();
        if (c.line > 0) {
            EXPECT_TRUE(reason.contains(QStringLiteral("line %1").arg(c.line))) << c.name << ": " << reason.toStdString();
        }
        // Nothing of the damaged file was taken, and the file is as it was.
        EXPECT_EQ(doc.settings().show(), QStringLiteral("kept")) << c.name;
        // A show that could not be read must not take the path, or the next save would write over
        // the damaged file.
        EXPECT_TRUE(doc.fileURL().isEmpty()) << c.name;
        EXPECT_EQ(bytesOf(file), c.data) << c.name;
    }
    // Blanks around a well-formed count are fine.
    QZCueDocument doc;
    CTError error;
    EXPECT_TRUE(doc.readFromDataOfTypeError(replaced(good, "<number_of_channels>4<", "<number_of_channels> 4 <"),
                                            kType, &error))
        << error.localizedFailureReason.toStdString();
    EXPECT_EQ(doc.numberOfChannels(), 4);
}

// An address above 512 lies outside the first DMX universe. It comes in as cue text, and must be
// the same after saving and opening.
TEST_F(ShowFileTest, APatchImportedAcrossUniversesSavesAndReopensByteForByte)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    auto parser = QZCueListParser::parserWithCueListChannelsSetupAllowPatchTranslations(doc.cues(), doc.channelsSetup(),
                                                                                        true, nullptr);
    // Gives channel 11 a second part, written 11.1, at address 1000; that is address 488 of the
    // second universe, as 1000 less 512 is 488.
    ASSERT_TRUE(parser->parseData("$$sPatch 1 11.1<1000@100\n"));
    doc.updateAllForChannelsSetup();
    ASSERT_EQ(doc.channelsSetup()->subchannelForNumberSubindex(11, 1)->address(), 1000);
    CTError error;
    ASSERT_TRUE(doc.saveDocumentAs(path(QStringLiteral("first.qzcues")), &error));
    QZCueDocument opened;
    ASSERT_TRUE(opened.readFromURLOfTypeError(path(QStringLiteral("first.qzcues")), kType, &error));
    // The first part of channel 11 keeps address 11: the import added to the channel and did not
    // replace it.
    EXPECT_EQ(opened.channelsSetup()->subchannelForNumberSubindex(11, 0)->address(), 11);
    EXPECT_EQ(opened.channelsSetup()->subchannelForNumberSubindex(11, 1)->address(), 1000);
    ASSERT_TRUE(opened.saveDocumentAs(path(QStringLiteral("second.qzcues")), &error));
    EXPECT_EQ(bytesOf(path(QStringLiteral("second.qzcues"))), bytesOf(path(QStringLiteral("first.qzcues"))));
}

// A wider round trip than the hand-written file: tracked times, parts, marks, 16-bit levels,
// groups and subs in one show, which must come out the same from the second save.
TEST_F(ShowFileTest, ARichShowSavedOpenedAndSavedAgainGivesTheSameBytes)
{
    // 20 cues with parts and marks, 16-bit levels, groups and subs (some
    // independent), made as an operator would: typed as cue text.
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    auto &defaults = CTUserDefaults::standardUserDefaults();
    // Each kind of cue text is taken in only when its preference is on.
    for (const char *key : {"ascii_cues_enabled", "ascii_groups_enabled", "ascii_subs_enabled", "ascii_text_enabled"})
        defaults.setBoolForKey(true, QString::fromLatin1(key));
    QString text = QStringLiteral("Ident 3:0\n");
    for (int i = 1; i <= 20; ++i) {
        // For cue 1 this gives Up 2, Down 3 and channels 2@17 and 14@FL. The remainders have
        // different periods, so times, channels and levels combine differently from cue to cue,
        // and odd cues use FL where even ones have 33.
        text += QStringLiteral("Cue %1\nUp %2\nDown %3\nText Cue %1\nChan %4@%5 %6@%7\n")
                    .arg(i)
                    .arg(1 + i % 4)
                    .arg(2 + i % 3)
                    .arg(1 + i % 12)
                    .arg(10 + (i * 7) % 90)
                    .arg(13 + i % 5)
                    .arg(i % 2 ? QStringLiteral("FL") : QStringLiteral("33"));
        // Cues 3, 6, 9, 12, 15 and 18 get a second part with its own time, on channels 23 to 38
        // that the first part does not use.
        if (i % 3 == 0)
            text += QStringLiteral("Part 2\nUp 7 1\nChan %1@45\n").arg(20 + i);
    }
    // Group 1 has channel 1 at 60 and channel 11 at 40. The number and the first channel are the
    // same value, passed twice.
    for (int g = 1; g <= 3; ++g)
        text += QStringLiteral("Group %1\nText Wash %1\nChan %2@60 %3@40\n").arg(g).arg(g).arg(g + 10);
    for (int s = 1; s <= 4; ++s)
        text += QStringLiteral("Sub %1\nUp 2\nChan %2@75\n").arg(s).arg(40 + s);
    text += QStringLiteral("Enddata\n");
    ASSERT_TRUE(doc.mergeCuesFromAsciiImporting(text, false));
    // Fewer cues would mean that part of the text was skipped, and the comparison at the end would
    // pass on a poorer show.
    ASSERT_EQ(doc.cues()->count(), 20);
    // Two 16-bit channels with levels between the 8-bit steps, and marks.
    const auto setup = doc.channelsSetup();
    for (qint64 channel : {5, 6})
        if (const auto part = setup->partForAnyChannelNumberPartCreate(channel, 0, false))
            if (const auto sub = part->subchannelForSubindex(0))
                sub->setResolution(2);
    doc.updateAllForChannelsSetup();
    for (int i = 1; i <= 20; ++i) {
        const auto cue = doc.cueForString(QString::number(i));
        ASSERT_TRUE(cue);
        // Levels such as 13.3456 fall between the 8-bit steps of about 0.39, so they survive only
        // if channel 5 is written with its finer resolution.
        cue->setChannelSubindexLevel(5, 0, 12.3456f + float(i));
        // Marks channel 7 in cues 4, 8, 12, 16 and 20 and clears it in the others.
        cue->setChannelSubindexMark(7, 0, i % 4 == 0);
    }
    for (const auto &sub : doc.subs()->cues())
        if (sub->number() >= 3)
            std::static_pointer_cast<QZSub>(sub)->setIndependent(true);

    CTError error;
    ASSERT_TRUE(doc.saveDocumentAs(path(QStringLiteral("first.qzcues")), &error)) << error.description().toStdString();
    const QByteArray first = bytesOf(path(QStringLiteral("first.qzcues")));
    QZCueDocument opened;
    ASSERT_TRUE(opened.readFromURLOfTypeError(path(QStringLiteral("first.qzcues")), kType, &error));
    opened.windowControllerDidLoadNib();
    // Written as a copy, so the opened show is not given the second file as its own.
    ASSERT_TRUE(opened.saveDocumentTo(path(QStringLiteral("second.qzcues")), kType, &error));
    const QByteArray second = bytesOf(path(QStringLiteral("second.qzcues")));
    ASSERT_FALSE(first.isEmpty());
    // Finds the first line that differs, which is easier to read than two whole files. The loop
    // stops at the shorter file; a mere difference in length is left to the comparison below.
    if (first != second) {
        const QList<QByteArray> a = first.split('\n'), b = second.split('\n');
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) {
                ADD_FAILURE() << "line " << i + 1 << ": " << a[i].toStdString() << " | " << b[i].toStdString();
                break;
            }
    }
    EXPECT_EQ(first, second);
}

// Some faults do not stop a show from opening: the reader puts a usable value in place, notes the
// line, and counts the show as edited.
TEST_F(ShowFileTest, WhatTheReaderChangesIsToldWithItsLineAndTheShowOpensChanged)
{
    const QString fixture = QStringLiteral(TESSALINE_TEST_DATA_DIR "/document/rich_show.qzcues");
    const QByteArray good = bytesOf(fixture);
    // Replaces only the first match, unlike replaced(), so the damage falls on one known line even
    // when the same text occurs again.
    const auto once = [&](const char *from, const char *to) {
        QByteArray data = good;
        const qsizetype at = data.indexOf(from);
        EXPECT_NE(at, -1) << from;
        return at < 0 ? data : data.replace(at, qsizetype(qstrlen(from)), to);
    };
    struct Case
    {
        const char *name;
        QByteArray data;
        QStringList told; // parts of the notes
        QString venue;
    };
    const QString venue = QStringLiteral("Th\u00e9\u00e2tre du Globe");
    // The Mac OS Roman case writes the two accents as the single bytes 8e and 89, and they come
    // back as the same letters. The cue case puts four faults into one line and expects four
    // notes, each with what was done about it: taken as 100, taken as 0 twice, and ignored.
    const QList<Case> cases{
        // One bad byte in a UTF-8 file costs that byte, not every accent of the show.
        {"damaged UTF-8", once("du Globe", "du\xff Globe"), {QStringLiteral("line 11: 1 byte(s) that are not UTF-8")},
         QStringLiteral("Th\u00e9\u00e2tre du\uFFFD Globe")},
        // An older file without UTF-8 is still read as Mac OS Roman, and says so.
        {"Mac OS Roman", once("Th\xc3\xa9\xc3\xa2tre", "Th\x8e\x89tre"), {QStringLiteral("line 11: "), QStringLiteral("Mac OS Roman")},
         venue},
        {"base address too high", once("<address>20</address>", "<address>99999</address>"),
         {QStringLiteral("line 126: The base address 99999 is outside 1 to 6144")}, venue},
        {"negative base address", once("<address>1</address>", "<address>-1</address>"),
         {QStringLiteral("line 29: The base address -1 is outside 1 to 6144")}, venue},
        {"cue levels", once("Chan 1@Hff 2@H8c ", "Chan 1@999999 2@-50 3@nan 99999@50 "),
         {QStringLiteral("line 186: Warning:  level above 100 (taken as 100) 1@999999"),
          QStringLiteral("line 186: Warning:  level below 0 (taken as 0) 2@-50"),
          QStringLiteral("line 186: Warning:  level is not a number (taken as 0) 3@nan"),
          QStringLiteral("line 186: Warning:  channel outside 1-2048 (ignored) 99999")},
         venue},
    };
    for (const Case &c : cases) {
        QZCueDocument doc;
        CTError error;
        ASSERT_TRUE(doc.readFromDataOfTypeError(c.data, kType, &error)) << c.name << error.description().toStdString();
        // Checks parts of the summary, as a line may carry further notes.
        const QString told = doc.readNotes().summary();
        for (const QString &part : c.told)
            EXPECT_TRUE(told.contains(part)) << c.name << ": " << told.toStdString();
        EXPECT_EQ(doc.settings().venue(), c.venue) << c.name;
        doc.windowControllerDidLoadNib();
        EXPECT_TRUE(doc.isDocumentEdited()) << c.name << ": saving must not replace the file unawares";
    }
    // The levels keep the reader's rule: within 0 to 100.
    QZCueDocument levels;
    CTError error;
    // Index 4 is the case with the cue levels, the last of the table. It has to follow if cases
    // are added before it.
    ASSERT_TRUE(levels.readFromDataOfTypeError(cases[4].data, kType, &error));
    const auto cue = levels.cueForString(QStringLiteral("1"));
    ASSERT_TRUE(cue);
    // 999999 was brought down to 100, -50 up to 0, and the value that is no number became 0.
    EXPECT_EQ(cue->levelForChannelSubindex(1, 0), 100);
    EXPECT_EQ(cue->levelForChannelSubindex(2, 0), 0);
    EXPECT_EQ(cue->levelForChannelSubindex(3, 0), 0);

    // The file as written: nothing told, unchanged.
    QZCueDocument clean;
    // The counterpart of the cases: the file without damage has no notes and opens unedited, so
    // the edited state above does come from the damage.
    ASSERT_TRUE(clean.readFromDataOfTypeError(good, kType, &error));
    EXPECT_TRUE(clean.readNotes().isEmpty()) << clean.readNotes().summary().toStdString();
    clean.windowControllerDidLoadNib();
    EXPECT_FALSE(clean.isDocumentEdited());
}

// The number of steps comes from the file and decides how much is built. A count out of range must
// be refused as such, before it is used.
TEST_F(ShowFileTest, CountsAFileAsksForAreCheckedBeforeAnythingIsMade)
{
    const QString fixture = QStringLiteral(TESSALINE_TEST_DATA_DIR "/document/rich_show.qzcues");
    const QByteArray good = bytesOf(fixture);
    // Without this text in the fixture the replacements would do nothing.
    ASSERT_NE(good.indexOf("<steps>4</steps>"), -1);
    for (const char *steps : {"1000001", "-5"}) {
        QZCueDocument doc;
        CTError error;
        // The text is put together in a temporary QByteArray that lasts until the call is over, so
        // the pointer made from it stays valid inside replaced().
        const QByteArray data = replaced(good, "<steps>4</steps>", QByteArray("<steps>") + steps + "</steps>");
        EXPECT_FALSE(doc.readFromDataOfTypeError(data, kType, &error)) << steps;
        // The reason names the effect and the count it asked for, so the user can find it in the
        // show.
        EXPECT_TRUE(error.localizedFailureReason.contains(QStringLiteral("\u201cChase\u201d has %1 steps").arg(steps)))
            << error.localizedFailureReason.toStdString();
    }
    QZCueDocument doc;
    CTError error;
    // 1000 steps are far more than the 4 of the fixture and still accepted, so the check does not
    // forbid long effects.
    EXPECT_TRUE(doc.readFromDataOfTypeError(replaced(good, "<steps>4</steps>", "<steps>1000</steps>"), kType, &error));
}

TEST_F(ShowFileTest, CueTextCutShortOpensAsAChangedShowThatSaysWhere)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setBoolForKey(true, QStringLiteral("ascii_cues_enabled"));
    QZCueDocument doc;
    CTError error;
    // The text breaks off after "2@", without a level and without the Enddata line that closes cue
    // text. Cue 1 before it is complete and has to be kept.
    ASSERT_TRUE(doc.readFromDataOfTypeError("Ident 3:0\nCue 1\nChan 1@50\nCue 2\nChan 2@", 
                                            QString::fromLatin1(QZCueDocument::kAsciiType), &error))
        << error.description().toStdString();
    EXPECT_TRUE(doc.readNotes().summary().contains(QStringLiteral("ENDDATA missing")))
        << doc.readNotes().summary().toStdString();
    EXPECT_TRUE(doc.cueForString(QStringLiteral("1")));
    EXPECT_TRUE(doc.fileURL().isEmpty());
    doc.windowControllerDidLoadNib();
    // Since the text was incomplete, the show counts as changed, so it cannot be closed unnoticed
    // as if it were whole.
    EXPECT_TRUE(doc.isDocumentEdited());
}

// A show written with "write patches older versions read" on, then stripped
// of the current patch form, as an older version would have left it: the
// older form alone gives the show its patch and its alternate patch.
TEST_F(ShowFileTest, APatchKeptOnlyInTheOlderFormOpensWithThatPatch)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    auto parser = QZCueListParser::parserWithCueListChannelsSetupAllowPatchTranslations(doc.cues(), doc.channelsSetup(),
                                                                                        true, nullptr);
    // Channel 11 gets a second address, so the older form has to carry more than one address for a
    // channel.
    ASSERT_TRUE(parser->parseData("$$sPatch 1 11.1<1000@100\n"));
    doc.channelsSetup()->patchAddressStringExclusivelyToSubchannel(
        QStringLiteral("40"), doc.channelsSetup()->subchannelForNumberSubindex(3, 0).get());
    doc.updateAllForChannelsSetup();
    // The copy is made after channel 3 was moved to address 40, so the alternate has that change
    // too. Only channel 1 is then patched elsewhere, to 300.
    auto alternate = doc.channelsSetup()->copy();
    alternate->patchAddressStringExclusivelyToSubchannel(QStringLiteral("300"),
                                                         alternate->subchannelForNumberSubindex(1, 0).get());
    doc.setAltChannelsSetup(alternate);
    // Switched on for this one write and removed right after it, so that no later save writes the
    // older form as well.
    defaults.setBoolForKey(true, QStringLiteral("backward_compatible_patch"));
    const QByteArray written = dataOf(doc);
    defaults.removeObjectForKey(QStringLiteral("backward_compatible_patch"));
    const auto root = CTXMLObject::rootWithString(QString::fromUtf8(written));
    ASSERT_TRUE(root);
    // Both older elements must be there before the current ones are taken out; otherwise the read
    // below would have no patch at all to find.
    ASSERT_TRUE(root->oneChildWithIdent(QStringLiteral("ml_master_channels")));
    ASSERT_TRUE(root->oneChildWithIdent(QStringLiteral("alt_master_channels")));
    // Leaves the older form as the only source, so the patch cannot come from anywhere else.
    root->removeChildrenWithIdent(QStringLiteral("channels_setup"));
    root->removeChildrenWithIdent(QStringLiteral("alt_channels_setup"));

    QZCueDocument opened;
    CTError error;
    ASSERT_TRUE(opened.readFromDataOfTypeError(root->nsdataWithDocType(QString()), kType, &error))
        << error.description().toStdString();
    const auto setup = opened.channelsSetup();
    ASSERT_EQ(setup->numberOfChannels(), 100);
    struct Case
    {
        std::shared_ptr<QZChannelsSetup> patch;
        qint64 channel, subindex, address;
    };
    const auto openedAlternate = opened.altChannelsSetup();
    ASSERT_TRUE(openedAlternate);
    // Channel 1 tells the two patches apart, with address 1 in the main one and 300 in the
    // alternate. Channel 3 is at 40 in both, and 11.1 shows that the second address was kept.
    for (const Case &c : {Case{setup, 1, 0, 1}, Case{setup, 3, 0, 40}, Case{setup, 11, 0, 11},
                          Case{setup, 11, 1, 1000}, Case{openedAlternate, 1, 0, 300}, Case{openedAlternate, 3, 0, 40}}) {
        const auto subchannel = c.patch->subchannelForNumberSubindex(c.channel, c.subindex);
        ASSERT_TRUE(subchannel) << c.channel << "." << c.subindex;
        EXPECT_EQ(subchannel->address(), c.address) << c.channel << "." << c.subindex;
    }
}

// Cue text opened as a show: each cue marks where it differs from the cue
// before (so tracking keeps the levels the text gave); an empty text is
// refused with its reason; a text that clears the patch and patches nothing
// opens with a note that nothing is sent.
TEST_F(ShowFileTest, CueTextOpenedAsAShowMarksItsChangesAndSaysWhatItCannotPlay)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    // Cues, clearing and patching each have their own switch for cue text, and the three texts
    // below need them.
    for (const char *key : {"ascii_cues_enabled", "ascii_clear_enabled", "ascii_patch_enabled"})
        defaults.setBoolForKey(true, QString::fromLatin1(key));
    const QString ascii = QString::fromLatin1(QZCueDocument::kAsciiType);
    const QString noPatch = QStringLiteral("No channel is patched");
    {
        QZCueDocument doc;
        CTError error;
        // The patch line covers the three channels in use, so this text must not bring the note
        // about a missing patch. Cue 2 leaves out channel 1, which therefore goes from 50 to 0
        // there.
        ASSERT_TRUE(doc.readFromDataOfTypeError("Ident 3:0\nPatch 1 1<1@100 2<2@100 3<3@100\n"
                                                "Cue 1\nChan 1@50 2@50\nCue 2\nChan 2@50 3@70\nEnddata\n",
                                                ascii, &error))
            << error.description().toStdString();
        const auto first = doc.cueForString(QStringLiteral("1"));
        const auto second = doc.cueForString(QStringLiteral("2"));
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(second->markForChannelSubindex(1, 0)) << "50 in cue 1, 0 here";
        EXPECT_FALSE(second->markForChannelSubindex(2, 0)) << "50 in both";
        EXPECT_TRUE(second->markForChannelSubindex(3, 0)) << "0 in cue 1, 70 here";
        EXPECT_FALSE(doc.readNotes().summary().contains(noPatch));
        // Switched on only after reading. Cue 1 would now carry its 50 for channel 1 into cue 2;
        // the mark at 0 is what stops it.
        doc.setTrackingMode(true);
        EXPECT_DOUBLE_EQ(doc.playedLevelForCueChannelSubindex(*second, 1, 0), 0) << "tracking keeps the text's levels";
    }
    // Text with nothing but blanks, tabs and line ends counts as empty, just like a file without
    // bytes.
    for (const QByteArray &empty : {QByteArray(), QByteArray(" \r\n\n\t")}) {
        QZCueDocument doc;
        CTError error;
        EXPECT_FALSE(doc.readFromDataOfTypeError(empty, ascii, &error));
        EXPECT_EQ(error.localizedFailureReason, QStringLiteral("The file is empty."));
    }
    {
        QZCueDocument doc;
        CTError error;
        // Clear All takes the patch away and no Patch line follows, so the cue is read but nothing
        // would reach a lamp. The show opens and the note says so.
        ASSERT_TRUE(doc.readFromDataOfTypeError("Ident 3:0\nClear All\nCue 1\nChan 1@50\nEnddata\n", ascii, &error));
        EXPECT_TRUE(doc.readNotes().summary().contains(noPatch)) << doc.readNotes().summary().toStdString();
        doc.windowControllerDidLoadNib();
        EXPECT_TRUE(doc.isDocumentEdited());
    }
    for (const char *key : {"ascii_cues_enabled", "ascii_clear_enabled", "ascii_patch_enabled"})
        defaults.removeObjectForKey(QString::fromLatin1(key));
}
