// A big show's temporary copy is kept up by a small file of changes beside
// its last whole copy; the launch puts the changes into the copy before
// anything reads it. Whatever the changes, the copy with them holds the show
// byte for byte as its file would; changes that meet another copy, or are
// damaged, are never applied.
#include "TemporaryCopyFixture.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "document/QZTemporaryCopyChanges.h"
#include "foundation/CTLog.h"
#include "foundation/CTXMLObject.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTError.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A saved show of 200 cues on 512 channels, tracking on (a copy of over a
// megabyte), whose first copy after an edit is written whole.
class TemporaryCopyChangesTest : public TemporaryCopyFixture
{
protected:
    void SetUp() override
    {
        TemporaryCopyFixture::SetUp();
        undoable([&] {
            doc.setUndoableNumberOfChannels(512);
            doc.patchOneToOne();
            doc.setTrackingMode(true);
        });
        const auto setup = doc.channelsSetup();
        for (int n = 1; n <= 200; ++n) {
            const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, setup.get());
            for (int channel = 1; channel <= 512; ++channel)
                cue->setChannelSubindexLevel(channel, 0, float((channel * 7 + n * 13) % 101));
        }
        doc.undoManager().removeAllActions();
        CTError error;
        ASSERT_TRUE(doc.saveDocumentAs(dir.filePath(QStringLiteral("Show.qzcues")), &error))
            << error.description().toStdString();
        copy = doc.temporaryCopyPath();
        changes = QZTemporaryCopyChanges::changesPath(copy);
        edit(1, 1, 99);
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(copy); }));
        ASSERT_GE(bytesOf(copy).size(), QZTemporaryCopyChanges::kLeastWholeSize);
        ASSERT_FALSE(QFileInfo::exists(changes)) << "the first copy is whole";
    }
    // A level set in a cue, tracked on, as an operator's edit; its copy is due.
    void edit(float number, int channel, float level)
    {
        undoable([&] { doc.recordCueChannelSubindexLevel(cue(number), channel, 0, level); });
        doc.temporaryCopyWanted();
    }
    // Runs the event loop (the copy's timers and slices) and waits for the
    // writer until the condition holds.
    static bool waitFor(const std::function<bool()> &holds)
    {
        QDeadlineTimer limit(60000);
        while (!limit.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QZBackgroundFileWriter::shared().waitUntilIdle();
            if (holds())
                return true;
        }
        return false;
    }
    std::optional<QByteArray> copyWithChanges()
    {
        QString why;
        auto applied = QZTemporaryCopyChanges::applied(bytesOf(copy), bytesOf(changes), &why);
        EXPECT_TRUE(applied) << why.toStdString();
        return applied;
    }

    QString copy;
    QString changes;
};

} // namespace

TEST_F(TemporaryCopyChangesTest, EditsGoToChangesThatTheLaunchPutsIntoTheCopy)
{
    const QByteArray whole = bytesOf(copy);
    // A level whose edit runs on to the last cue, then one in a single cue,
    // then a cue inserted: each copy is the whole one with its changes.
    const std::function<void()> edits[] = {
        [&] { edit(150, 3, 42); },
        [&] { edit(20, 500, 1); },
        [&] {
            doc.cues()->cueForCueNumberCreateChannelsSetup(20.5f, true, doc.channelsSetup().get());
            doc.temporaryCopyWanted();
        },
    };
    for (const auto &make : edits) {
        const QByteArray before = QFileInfo::exists(changes) ? bytesOf(changes) : QByteArray();
        make();
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(changes) && bytesOf(changes) != before; }));
        EXPECT_EQ(bytesOf(copy), whole) << "the whole copy is not written again";
        EXPECT_LT(bytesOf(changes).size(), whole.size() / 4);
        const auto applied = copyWithChanges();
        ASSERT_TRUE(applied);
        EXPECT_TRUE(*applied == fileBytes());
    }
    const QDateTime changed = QFileInfo(changes).lastModified();
    QZTemporaryCopyChanges::settleFolder(QFileInfo(copy).path());
    EXPECT_FALSE(QFileInfo::exists(changes));
    EXPECT_TRUE(bytesOf(copy) == fileBytes()) << "the launch puts the changes into the copy";
    EXPECT_EQ(QFileInfo(copy).lastModified(), changed) << "the copy is as old as its changes";
}

// Changes written before the last whole copy (a crash between that copy and
// their removal) and damaged changes are removed at launch, never applied.
TEST_F(TemporaryCopyChangesTest, ChangesOfAnotherCopyOrDamagedAreNeverApplied)
{
    edit(150, 3, 42);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(changes); }));
    const QByteArray good = bytesOf(changes);
    // The show closing while its copy is kept up by changes writes it whole.
    edit(160, 4, 43);
    doc.temporaryCopyWillClose();
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(changes); }));
    const QByteArray whole = bytesOf(copy);
    EXPECT_TRUE(whole == fileBytes());

    const auto withEnd = [](QByteArray body) {
        return body + "end " + QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex() + '\n';
    };
    const QByteArray goodBody = good.first(good.lastIndexOf("end "));
    const struct
    {
        const char *what;
        QByteArray changes;
    } cases[] = {
        {"changes of the copy before", good},
        {"cut short", good.first(good.size() - 5)},
        {"a byte changed", QByteArray(good).replace(goodBody.size() / 2, 1, "#")},
        {"another kind", withEnd("Tessaline temporary copy changes 9\n" + goodBody.sliced(goodBody.indexOf('\n') + 1))},
        {"a range past the copy's end",
         withEnd(goodBody.first(goodBody.indexOf('\n', goodBody.indexOf("whole ")) + 1) + "= 10 "
                 + QByteArray::number(whole.size()) + "\n")},
        {"new text longer than the file",
         withEnd(goodBody.first(goodBody.indexOf('\n', goodBody.indexOf("whole ")) + 1) + "+ 99999\nabc\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        EXPECT_FALSE(QZTemporaryCopyChanges::applied(whole, c.changes, &why));
        EXPECT_FALSE(why.isEmpty());
        writeBytes(changes, c.changes);
        QZTemporaryCopyChanges::settleFolder(QFileInfo(copy).path());
        EXPECT_FALSE(QFileInfo::exists(changes));
        EXPECT_EQ(bytesOf(copy), whole);
    }
}

// A save removes the copy and its changes; the next copy is whole again, and
// never changes of a copy that is gone.
TEST_F(TemporaryCopyChangesTest, ASaveRemovesBothAndTheNextCopyIsWhole)
{
    edit(150, 3, 42);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(changes); }));
    CTError error;
    ASSERT_TRUE(doc.saveDocument(&error)) << error.description().toStdString();
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(copy) && !QFileInfo::exists(changes); }));
    edit(30, 5, 12);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(copy); }));
    EXPECT_FALSE(QFileInfo::exists(changes));
    EXPECT_TRUE(bytesOf(copy) == fileBytes());
    edit(31, 5, 13);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(changes); }));
    const auto applied = copyWithChanges();
    ASSERT_TRUE(applied);
    EXPECT_TRUE(*applied == fileBytes());
}

// A copy whose name takes the whole length the folder allows (a show of a
// very long name) has no room for the changes' name: it is written whole.
TEST_F(TemporaryCopyChangesTest, ACopyWithNoRoomForTheChangesNameIsWrittenWhole)
{
    const QString log = dir.filePath(QStringLiteral("console.log"));
    CTLog::beginSharedCTLogWithPathStartMessage(log, QStringLiteral("start"));
    CTError error;
    ASSERT_TRUE(doc.saveDocumentAs(dir.filePath(QString(240, u'x') + QStringLiteral(".qzcues")), &error))
        << error.description().toStdString();
    copy = doc.temporaryCopyPath();
    ASSERT_EQ(QFileInfo(copy).fileName().size(), 255);
    for (const float number : {150.0f, 160.0f}) {
        edit(number, 3, 42 + number / 10);
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(copy) && bytesOf(copy) == fileBytes(); }));
    }
    EXPECT_TRUE(QDir(QFileInfo(copy).path()).entryList({QStringLiteral("*.changes")}).isEmpty());
    CTLog::endSharedCTLog();
    EXPECT_FALSE(bytesOf(log).contains("could not be saved")) << "no failure is said at each copy";
}
