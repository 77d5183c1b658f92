#include "common/WaitFor.h"
#include "foundation/QZBackgroundFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <future>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A made file whose bytes are held until let go.
struct HeldMake
{
    std::promise<void> letGo;
    std::shared_future<void> held = letGo.get_future().share();
    std::atomic<bool> making{false};

    QZBackgroundFileWriter::Make make(const QByteArray &bytes)
    {
        return [this, bytes]() -> std::optional<QByteArray> {
            making = true;
            held.wait();
            return bytes;
        };
    }
};

} // namespace

// Bytes that take long to make (a big show's copy) never hold up a small
// file (a live-state record); the requests for one file still land in the
// order they were made, the newest taking the place of one not yet begun.
TEST(QZBackgroundFileWriterTest, MadeFilesHoldUpNoOtherFileAndEachFileKeepsItsOrder)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy")), record = dir.filePath(QStringLiteral("record"));
    QZBackgroundFileWriter writer;
    HeldMake first;
    writer.writeMade(copy, first.make("first copy"));
    ASSERT_TRUE(waitFor([&] { return first.making.load(); }, 30000));

    writer.write(record, "record");
    EXPECT_TRUE(waitFor([&] { return bytesOf(record) == "record"; }, 30000)) << "the record waited for the copy";

    // Asked while the first copy is made: a newer copy that a removal
    // replaces before it begins, so it is never made.
    std::atomic<bool> replacedMade{false};
    writer.writeMade(copy, [&]() -> std::optional<QByteArray> {
        replacedMade = true;
        return QByteArray("replaced copy");
    });
    writer.remove(copy);
    first.letGo.set_value();
    writer.waitUntilIdle();
    EXPECT_FALSE(QFile::exists(copy)) << "the removal landed before the copy it came after";
    EXPECT_FALSE(replacedMade) << "a copy replaced before it began was made";

    // A make that answers nothing writes nothing and tells nothing.
    std::atomic<bool> told{false};
    writer.writeMade(copy, [] { return std::optional<QByteArray>(); }, [&](const QString &) { told = true; });
    writer.waitUntilIdle();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(told);
}

// A file written shown first lands whole, the newest bytes last, and leaves
// nothing else in its folder; waitUntilIdle returns once it is flushed, and a
// removal after it is carried out too.
TEST(QZBackgroundFileWriterTest, AFileShownFirstLandsWholeAndLeavesNothingBeside)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("live/record.xml"));
    QZBackgroundFileWriter writer;
    for (int i = 0; i < 200; ++i)
        writer.writeShownFirst(record, QByteArray::number(i).repeated(100));
    writer.waitUntilIdle();
    EXPECT_EQ(bytesOf(record), QByteArray("199").repeated(100));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("live"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("record.xml")});
    writer.remove(record);
    writer.waitUntilIdle();
    EXPECT_FALSE(QFile::exists(record));
}
