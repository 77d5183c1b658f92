#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTAttributedString.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

const QString kAscii = QString::fromLatin1(QZCueDocument::kAsciiType);
const QString kShow = QString::fromLatin1(QZCueDocument::kShowFileType);

QString dataPath(const char *name)
{
    return QStringLiteral(TESSALINE_TEST_DATA_DIR "/cues/") + QLatin1String(name);
}

QString whatOf(const std::shared_ptr<QZCue> &cue)
{
    return cue && cue->what() ? cue->what()->string() : QString();
}

// Every user value this file sets goes back to the registered default.
class ImportExportTest : public ::testing::Test
{
protected:
    // The program's factory values for what these tests read.
    void SetUp() override
    {
        for (const char *key : {"ascii_cues_enabled", "ascii_groups_enabled", "ascii_subs_enabled",
                                "ascii_patch_enabled", "ascii_set_enabled", "ascii_subindices_enabled",
                                "ascii_text_enabled", "ascii_clear_enabled", "merge_cues", "merge_groups",
                                "merge_subs", "import_show_info", "import_group", "import_use", "import_color",
                                "import_patch"})
            setBool(key, true);
    }
    void TearDown() override
    {
        for (const QString &key : m_keys)
            CTUserDefaults::standardUserDefaults().removeObjectForKey(key);
    }
    void setBool(const char *key, bool on)
    {
        m_keys << QString::fromLatin1(key);
        CTUserDefaults::standardUserDefaults().setBoolForKey(on, QString::fromLatin1(key));
    }
    void setInteger(const char *key, qint64 value)
    {
        m_keys << QString::fromLatin1(key);
        CTUserDefaults::standardUserDefaults().setIntegerForKey(value, QString::fromLatin1(key));
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
    QStringList m_keys;
};

// What a show's cue text carries, for comparing two shows.
QStringList summary(const QZCueDocument &doc)
{
    QStringList lines;
    for (const auto *list : {doc.cues().get(), doc.groups().get(), doc.subs().get()}) {
        for (const auto &cue : list->cues()) {
            QString line = QStringLiteral("%1 up %2/%3 down %4/%5 parts %6 [%7]")
                               .arg(cue->number())
                               .arg(cue->upString(), cue->upDelayString(), cue->downString(), cue->downDelayString())
                               .arg(cue->numberOfParts())
                               .arg(whatOf(cue));
            for (qint64 c = 1; c <= doc.numberOfChannels(); ++c)
                if (cue->levelForChannelSubindex(c, 0) != 0)
                    line += QStringLiteral(" %1@%2").arg(c).arg(cue->levelForChannelSubindex(c, 0), 0, 'f', 0);
            lines << line;
        }
    }
    const auto setup = doc.channelsSetup();
    for (qint64 c = 1; c <= setup->numberOfChannels(); ++c)
        if (const auto sub = setup->subchannelForNumberSubindex(c, 0))
            lines << QStringLiteral("patch %1<%2").arg(c).arg(sub->address());
    return lines;
}

} // namespace

TEST_F(ImportExportTest, ConsoleFilesOpenAndSaveAsAsciiReadsBackTheSameShow)
{
    for (const char *name : {"usitt_1991.asc", "other_console.asc"}) {
        QZCueDocument doc;
        CTError error;
        ASSERT_TRUE(doc.readFromURLOfTypeError(dataPath(name), kAscii, &error)) << name;
        EXPECT_FALSE(doc.undoManager().canUndo()) << name;
        ASSERT_GE(doc.cues()->count(), 2) << name << qPrintable(summary(doc).join(u'\n'));
        const QString saved = m_dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(doc.saveToURLOfTypeForSaveOperationError(saved, kAscii, CTDocument::SaveOperation::SaveTo, &error));

        QZCueDocument again;
        ASSERT_TRUE(again.readFromURLOfTypeError(saved, kAscii, &error)) << name;
        EXPECT_EQ(summary(again).join(u'\n').toStdString(), summary(doc).join(u'\n').toStdString()) << name;
        EXPECT_EQ(again.asciiString(), doc.asciiString()) << name;
    }
}

TEST_F(ImportExportTest, OtherConsolesFileReadsAsWritten)
{
    QZCueDocument doc;
    CTError error;
    ASSERT_TRUE(doc.readFromURLOfTypeError(dataPath("other_console.asc"), kAscii, &error));
    EXPECT_EQ(doc.numberOfChannels(), 12);
    const auto one = doc.cues()->existingCueForCueNumber(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(whatOf(one), "12/1/1 Choral entrance");
    EXPECT_EQ(one->downString(), "4");
    EXPECT_FLOAT_EQ(float(one->levelForChannelSubindex(1, 0)), 100);
    EXPECT_FLOAT_EQ(float(one->levelForChannelSubindex(5, 0)), 0);
    const auto two = doc.cues()->existingCueForCueNumber(2.25f);
    ASSERT_TRUE(two);
    EXPECT_EQ(whatOf(two), QString::fromUtf8("Entrée — Müller, scene 1/2"));
    EXPECT_EQ(two->downString(), "2");
    EXPECT_EQ(whatOf(doc.groups()->cueAtIndex(0)), "Blue/Amber wash");
    EXPECT_FLOAT_EQ(float(doc.groups()->cueAtIndex(0)->levelForChannelSubindex(2, 0)), 0);
    // Channel 4 and the channels above 5 stay unpatched.
    EXPECT_EQ(doc.channelsSetup()->subchannelForNumberSubindex(3, 0)->address(), 3);
    const auto four = doc.channelsSetup()->subchannelForNumberSubindex(4, 0);
    EXPECT_TRUE(!four || four->address() == 0);
}

TEST_F(ImportExportTest, ExportWithEveryOptionOff)
{
    for (const char *key : {"ascii_set_enabled", "ascii_hex_enabled", "ascii_subindices_enabled",
                            "ascii_substitute_dimmers", "ascii_text_enabled", "ascii_patch_enabled",
                            "ascii_zero_patch_enabled", "ascii_cues_enabled", "ascii_groups_enabled",
                            "ascii_subs_enabled"})
        setBool(key, false);
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    EXPECT_EQ(doc.asciiString(), "Ident 3:0\nManufacturer VKM\nConsole Tessaline\n\nenddata");
    setBool("ascii_set_enabled", true);
    doc.clearPatch();
    // No "Set Dimmers" without a patched address.
    EXPECT_EQ(doc.asciiString(), "Ident 3:0\nManufacturer VKM\nConsole Tessaline\nSet Channels 100\n\nenddata");
}

TEST_F(ImportExportTest, AFailedMergeChangesNothingAndAMergeUndoesInOneStep)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    doc.undoManager().setGroupsByEvent(false);
    ASSERT_TRUE(doc.mergeCuesFromAsciiImporting(QStringLiteral("CUE 1\nCHAN 1@50\nENDDATA\n"), true));
    const QStringList before = summary(doc);

    // The text stops at a bad IDENT after its first record.
    EXPECT_FALSE(doc.mergeCuesFromAsciiImporting(QStringLiteral("CUE 5\nCHAN 2@70\nIDENT 9:9\nCUE 6\nENDDATA\n"), true));
    EXPECT_EQ(summary(doc), before);

    ASSERT_TRUE(doc.mergeCuesFromAsciiImporting(
        QStringLiteral("CUE 7\nCHAN 2@70 300@10\nGROUP 2\nCHAN 3@30\nSUB 1\nCHAN 4@40\nENDDATA\n"), true));
    EXPECT_EQ(doc.cues()->count(), 2);
    EXPECT_TRUE(doc.cues()->existingCueForCueNumber(7)->markForChannelSubindex(2, 0));
    doc.undoManager().undo();
    EXPECT_EQ(summary(doc), before);
    EXPECT_EQ(doc.groups()->count(), 0);
}

TEST_F(ImportExportTest, MergeFileKeepsTheChannelRangeAndReadsWindows1252)
{
    setBool("merge_limit_channel_range", true);
    setInteger("merge_limit_channel_low", 1);
    setInteger("merge_limit_channel_high", 10);
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    const QString path = write(QStringLiteral("merge.asc"), QByteArray("CUE 3\nTEXT Caf\xE9\nCHAN 1@10 11@20 99@30\nENDDATA\n"));
    ASSERT_TRUE(doc.mergeCuesFromFilename(path));
    const auto three = doc.cues()->existingCueForCueNumber(3);
    ASSERT_TRUE(three);
    EXPECT_EQ(whatOf(three), QString::fromUtf8("Café"));
    EXPECT_FLOAT_EQ(float(three->levelForChannelSubindex(1, 0)), 10);
    EXPECT_EQ(doc.numberOfChannels(), 100);
}

TEST_F(ImportExportTest, MergingAShowFileAddsItsCuesInOneUndoStep)
{
    QZCueDocument other;
    other.windowControllerDidLoadNib();
    other.mergeCuesFromAsciiImporting(QStringLiteral("CUE 3\nCHAN 1@30\nENDDATA\n"), true);
    other.settings().setShow(QStringLiteral("Other <show> & co"));
    CTError error;
    const QString path = m_dir.filePath(QStringLiteral("other.QZCUES"));
    ASSERT_TRUE(other.saveToURLOfTypeForSaveOperationError(path, kShow, CTDocument::SaveOperation::SaveTo, &error));

    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    doc.undoManager().setGroupsByEvent(false);
    doc.mergeCuesFromAsciiImporting(QStringLiteral("CUE 1\nCUE 2\nENDDATA\n"), true);
    ASSERT_TRUE(doc.mergeCuesFromFilename(path));
    ASSERT_EQ(doc.cues()->count(), 3);
    EXPECT_EQ(doc.cues()->cueAtIndex(2)->number(), 3);
    EXPECT_EQ(doc.settings().show(), "Other <show> & co");
    doc.undoManager().undo();
    EXPECT_EQ(doc.cues()->count(), 2);

    // A show file that does not parse merges nothing.
    EXPECT_FALSE(doc.mergeCuesFromFilename(write(QStringLiteral("bad.qzcues"), "<qzcues><cues>")));
    EXPECT_EQ(doc.cues()->count(), 2);
}

TEST_F(ImportExportTest, ChannelDataLines)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    doc.importChannelSummary(QStringLiteral("112,3,spot,R02,1.45\r\n5\t\t\t\t\nbad\n"));
    const auto part = doc.channelsSetup()->partForChannelNumberSubindex(112, 0);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->group(), "3");
    EXPECT_EQ(part->use(), "spot");
    EXPECT_EQ(part->note(), "R02");
    EXPECT_EQ(doc.channelsSetup()->subchannelForNumberSubindex(112, 0)->address(), 45);

    // The fine half of subindex 2 of channel 5 makes that parameter 16-bit, nothing else.
    doc.importChannelSummaryString(QStringLiteral("5.2,,,,"));
    const auto coarse = doc.channelsSetup()->subchannelForNumberSubindex(5, 2);
    ASSERT_TRUE(coarse);
    EXPECT_EQ(coarse->resolution(), 1);
    doc.importChannelSummaryString(QStringLiteral("5.502,,,,"));
    EXPECT_EQ(doc.channelsSetup()->subchannelForNumberSubindex(5, 2)->resolution(), 2);
    EXPECT_EQ(doc.channelsSetup()->subchannelForNumberSubindex(5, 2)->address(), coarse->address());

    // Exported as XML, the texts are escaped.
    doc.channelsSetup()->partForChannelNumberSubindex(112, 0)->setNote(QStringLiteral("R<02> & \"x\""));
    const QString xml = m_dir.filePath(QStringLiteral("channels.xml"));
    ASSERT_TRUE(doc.exportChannelDataToFile(xml));
    QZCueDocument read;
    read.windowControllerDidLoadNib();
    QFile file(xml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(read.importXMLChannelSummary(QString::fromUtf8(file.readAll())));
    const auto back = read.channelsSetup()->partForChannelNumberSubindex(112, 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->note(), "R<02> & \"x\"");
}

TEST_F(ImportExportTest, PlotFileImportsTheLightsOfShownLayers)
{
    const QByteArray plot =
        "<?xml version=\"1.0\"?><qzplot><show>Plot show</show><layers>"
        "<layer><show>y</show><shape><class>QZLight</class>"
        "<info><k>chan</k><v>107</v></info><info><k>grp</k><v>2</v></info><info><k>dim</k><v>30</v></info></shape>"
        "<shape><class>QZGroup</class><shapes><shape><class>QZLight</class><info><k>chan</k><v>108</v></info>"
        "<info><k>dim</k><v>31</v></info></shape></shapes></shape></layer>"
        "<layer><show>n</show><shape><class>QZLight</class><info><k>chan</k><v>109</v></info>"
        "<info><k>dim</k><v>40</v></info></shape></layer></layers></qzplot>";
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    ASSERT_TRUE(doc.importQZXWithPath(write(QStringLiteral("p.qzxplot"), plot)));
    EXPECT_EQ(doc.channelsSetup()->subchannelForNumberSubindex(107, 0)->address(), 30);
    EXPECT_EQ(doc.channelsSetup()->subchannelForNumberSubindex(108, 0)->address(), 31);
    EXPECT_FALSE(doc.channelsSetup()->subchannelForNumberSubindex(109, 0));
    EXPECT_EQ(doc.settings().show(), "Plot show");
}
