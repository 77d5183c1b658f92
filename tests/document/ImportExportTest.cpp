/*
 * Drives a cue document's readers and writers (console cue text, the show's own file, channel data
 * as XML or separated lines, and plot files) and checks what comes back. Most tests turn text into
 * a document, export it, read the result into a second document and compare flat text listings of
 * both. The options consulted on the way are user values shared by the whole process, so the
 * fixture sets them before each test. A document filled by merging or importing calls
 * windowControllerDidLoadNib first; one filled by reading a file or data does not.
 */
#include "common/TestPreferences.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "foundation/CTReadNotes.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTAttributedString.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"

#include "common/PatchLineText.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessaline;

namespace {

// These are passed as the type argument of the read and save calls, which is how a test says
// whether a file holds cue text or a show. The cue text type is also used for in-memory data,
// where there is no file name to go by.
const QString kAscii = QString::fromLatin1(QZCueDocument::kAsciiType);
const QString kShow = QString::fromLatin1(QZCueDocument::kShowFileType);

QString dataPath(const char *name)
{
    // The directory macro has to expand to a string literal, because it is joined with "/cues/" by
    // the preprocessor's neighbouring-literal rule before QStringLiteral sees it.
    return QStringLiteral(TESSALINE_TEST_DATA_DIR "/cues/") + QLatin1String(name);
}

// Gives an empty string both for a missing cue and for a cue without a text, so a caller that must
// tell the two apart asserts the cue first.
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
        // Runs before each test body, so a test that needs another value sets it afterwards.
        // Options not in this list, such as ascii_hex_enabled, ascii_substitute_dimmers and
        // merge_limit_channel_range, are left as they are; a test that depends on one sets it
        // itself.
        for (const char *key : {"ascii_cues_enabled", "ascii_groups_enabled", "ascii_subs_enabled",
                                "ascii_patch_enabled", "ascii_set_enabled", "ascii_subindices_enabled",
                                "ascii_text_enabled", "ascii_clear_enabled", "merge_cues", "merge_groups",
                                "merge_subs", "import_show_info", "import_group", "import_use", "import_color",
                                "import_patch"})
            setBool(key, true);
    }
    void setBool(const char *key, bool on) { m_prefs.setBool(key, on); }
    void setInteger(const char *key, qint64 value) { m_prefs.setInteger(key, value); }
    // Puts the bytes into the fixture's temporary directory unchanged and returns the full path.
    // The file object is closed when it goes out of scope here, so the bytes are flushed before a
    // caller hands the path to a document.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT: the fatal form returns without a value and so does not
        // compile in a function that returns a QString.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Each test gets a fixture object of its own and so a fresh directory, which lets tests reuse
    // plain file names; the directory goes away with the fixture.
    QTemporaryDir m_dir;
    test::TestPreferences m_prefs;
};

// What a show's cue text carries, for comparing two shows.
QStringList summary(const QZCueDocument &doc)
{
    // Covers cues, groups and subs in that order, then the patch of subindex 0. Parameters above
    // subindex 0 are not listed, so tests that care about them use patchOf and levelsOf instead.
    QStringList lines;
    for (const auto *list : {doc.cues().get(), doc.groups().get(), doc.subs().get()}) {
        for (const auto &cue : list->cues()) {
            // The cue's text is filled in last: a percent sign with a digit inside it would
            // otherwise be taken for a marker by a later arg call.
            QString line = QStringLiteral("%1 up %2/%3 down %4/%5 parts %6 [%7]")
                               .arg(cue->number())
                               .arg(cue->upString(), cue->upDelayString(), cue->downString(), cue->downDelayString())
                               .arg(cue->numberOfParts())
                               .arg(whatOf(cue));
            // Levels are tested exactly but printed without decimals. 50.2 and 50 both read "@50",
            // which leaves room for rounding in a text format, while a level of 0.2 is still
            // listed, as "@0".
            for (qint64 c = 1; c <= doc.numberOfChannels(); ++c)
                if (cue->levelForChannelSubindex(c, 0) != 0)
                    line += QStringLiteral(" %1@%2").arg(c).arg(cue->levelForChannelSubindex(c, 0), 0, 'f', 0);
            lines << line;
        }
    }
    const auto setup = doc.channelsSetup();
    // A channel with a subchannel but no dimmer is listed with address 0, while one without a
    // subchannel gives no line, so this listing tells the two states apart.
    for (qint64 c = 1; c <= setup->numberOfChannels(); ++c)
        if (const auto sub = setup->subchannelForNumberSubindex(c, 0))
            lines << QStringLiteral("patch %1<%2").arg(c).arg(sub->address());
    return lines;
}

// Every patched parameter of a patch, part by part: the fixture type, then
// subindex, name, address and resolution of each parameter (an intensity
// without a name is called "intensity" all the same).
QStringList patchOf(const QZChannelsSetup &setup)
{
    // Both levels of sorting make the result independent of the order in which parts and
    // parameters are stored. A channel with two dimmers gives two lines, one a part, so a dimmer
    // moved from one part to another shows up as a difference.
    QStringList lines;
    for (qint64 c = 1; c <= setup.numberOfChannels(); ++c) {
        const auto channel = setup.channelTemplateForNumber(c);
        for (const auto &part : channel ? channel->parts() : QZChannelTemplate::PartList()) {
            QStringList parameters;
            for (const auto &sc : part->subchannels())
                if (sc->address() > 0)
                    parameters << QStringLiteral("%1 %2 @%3 x%4")
                                      .arg(sc->subindex())
                                      .arg(sc->subindex() == 0 ? QString() : sc->key())
                                      .arg(sc->address())
                                      .arg(sc->resolution());
            parameters.sort();
            if (!parameters.isEmpty())
                lines << QStringLiteral("%1 %2: ").arg(c).arg(part->typeName()) + parameters.join(QStringLiteral(", "));
        }
    }
    lines.sort();
    return lines;
}

// Every level of every cue that is not 0, parameters included.
QStringList levelsOf(const QZCueDocument &doc)
{
    // Just the subindices named in the inner loop are looked at; they are the ones the patches in
    // the tests below use. A test with a parameter at another subindex must add it there, or a
    // lost level would go unnoticed. Three decimals make this stricter than the whole numbers of
    // summary.
    QStringList lines;
    for (const auto &cue : doc.cues()->cues())
        for (qint64 c = 1; c <= doc.numberOfChannels(); ++c)
            for (qint64 s : {0, 1, 2, 4, 23, 24, 25})
                if (cue->levelForChannelSubindex(c, s) != 0)
                    lines << QStringLiteral("%1: %2.%3@%4").arg(cue->numberString()).arg(c).arg(s)
                                 .arg(cue->levelForChannelSubindex(c, s), 0, 'f', 3);
    return lines;
}

} // namespace

// A show of dimmers (one with two dimmers, two sharing one), an LED par and a
// 16-bit moving light, exported as cue text and opened again: the reader
// takes every line the export wrote, and the patch, the parameter names, the
// fixture types, the levels and the title come back as they were.
TEST_F(ImportExportTest, AnExportOfFixturesAndParametersOpensAgainWhole)
{
    // The cases differ on purpose. Channel 2 has two parts, at 2 and 4; channels 3 and 4 both sit
    // on 6; channel 5 has no subindex 0. In channel 6 the <d> values step past the bytes of the
    // parameter before: pan 0 and tilt 2 take two bytes each, then the wheel is at 4 and the
    // intensity at 5, out of subindex order.
    const QString patch = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<channels_setup><channels>"
        "<chan n=\"1\"><parts><part p=\"1\"><address>1</address><subchannels><sc si=\"0\"><d>0</d></sc>"
        "</subchannels><type>dimmer</type></part></parts></chan>"
        "<chan n=\"2\"><parts><part p=\"1\"><address>2</address><subchannels><sc si=\"0\"><d>0</d></sc>"
        "</subchannels><type>dimmer</type></part><part p=\"2\"><address>4</address><subchannels><sc si=\"0\">"
        "<d>0</d></sc></subchannels><type>dimmer</type></part></parts></chan>"
        "<chan n=\"3\"><parts><part p=\"1\"><address>6</address><subchannels><sc si=\"0\"><d>0</d></sc>"
        "</subchannels><type>dimmer</type></part></parts></chan>"
        "<chan n=\"4\"><parts><part p=\"1\"><address>6</address><subchannels><sc si=\"0\"><d>0</d></sc>"
        "</subchannels><type>dimmer</type></part></parts></chan>"
        "<chan n=\"5\"><parts><part p=\"1\"><address>10</address><subchannels>"
        "<sc si=\"23\"><k>Red</k><d>0</d></sc><sc si=\"24\"><k>Green</k><d>1</d></sc>"
        "<sc si=\"25\"><k>Blue</k><d>2</d></sc></subchannels><type>RGB LED</type></part></parts></chan>"
        "<chan n=\"6\"><parts><part p=\"1\"><address>20</address><subchannels>"
        "<sc si=\"2\"><k>Pan</k><d>0</d><bytes>2</bytes></sc><sc si=\"4\"><k>Tilt</k><d>2</d><bytes>2</bytes></sc>"
        "<sc si=\"1\"><k>Color Wheel</k><d>4</d></sc><sc si=\"0\"><d>5</d></sc></subchannels>"
        "<type>Moving Spot</type></part></parts></chan>"
        "</channels></channels_setup>");
    setBool("ascii_hex_enabled", false);
    setBool("ascii_substitute_dimmers", false);
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    ASSERT_TRUE(doc.importXMLChannelSummary(patch));
    // The new document starts with 100 channels, so a count of 6 shows that the import replaces
    // the patch and does not add to it.
    ASSERT_EQ(doc.numberOfChannels(), 6);
    doc.settings().setShow(QStringLiteral("Tech rehearsal"));
    // A number after the dot is the subindex: 5.23@80 sets Red of channel 5, and 6@100 without a
    // dot sets subindex 0. Parameter levels are given on both kinds of line, CHAN and $$sChan, so
    // both ways in are used before the export.
    ASSERT_TRUE(doc.mergeCuesFromAsciiImporting(
        QStringLiteral("CUE 1\nCHAN 1@50 2@100 3@30 5.23@80 5.25@20 6@100\n$$sChan 6.2@50 6.4@25 6.1@28\n"
                       "CUE 2\nCHAN 4@70 5.24@100\nENDDATA\n"),
        true));
    const QString text = doc.asciiString();
    EXPECT_TRUE(text.contains(QStringLiteral("$$subchannel 1 Color Wheel\n"))) << qPrintable(text);

    QZCueDocument again;
    CTError error;
    ASSERT_TRUE(again.readFromDataOfTypeError(text.toUtf8(), kAscii, &error)) << qPrintable(error.description());
    EXPECT_TRUE(again.readNotes().isEmpty()) << qPrintable(again.readNotes().summary()) << qPrintable(text);
    // Joined into one std::string, the lists are printed by the test library as readable text when
    // they differ, rather than as two containers.
    EXPECT_EQ(patchOf(*again.channelsSetup()).join(u'\n').toStdString(),
              patchOf(*doc.channelsSetup()).join(u'\n').toStdString())
        << qPrintable(text);
    EXPECT_EQ(levelsOf(again).join(u'\n').toStdString(), levelsOf(doc).join(u'\n').toStdString());
    EXPECT_EQ(again.settings().show(), QStringLiteral("Tech rehearsal"));
    // Exporting the second document must give the same text to the letter. This catches
    // differences in things the comparisons above do not look at, such as cue times.
    EXPECT_EQ(again.asciiString(), text);
}

// Colour parameters patched without names of their own (a fixture whose
// parameters were never named): the show's export names them so that its own
// reader takes every line, and the levels come back as they were.
TEST_F(ImportExportTest, AnExportOfUnnamedColourParametersReadsBackWithoutWarnings)
{
    const QString patch = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<channels_setup><channels>"
        "<chan n=\"1\"><parts><part p=\"1\"><address>1</address><subchannels><sc si=\"0\"><d>0</d></sc>"
        "</subchannels><type>dimmer</type></part></parts></chan>"
        "<chan n=\"2\"><parts><part p=\"1\"><address>10</address><subchannels>"
        "<sc si=\"23\"><d>0</d></sc><sc si=\"24\"><d>1</d></sc><sc si=\"25\"><d>2</d></sc></subchannels>"
        "<type>RGB LED</type></part></parts></chan>"
        "</channels></channels_setup>");
    setBool("ascii_hex_enabled", false);
    setBool("ascii_substitute_dimmers", false);
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    ASSERT_TRUE(doc.importXMLChannelSummary(patch));
    ASSERT_TRUE(doc.mergeCuesFromAsciiImporting(
        QStringLiteral("CUE 1\nCHAN 1@50 2.23@80 2.25@20\nCUE 2\nCHAN 2.24@100\nENDDATA\n"), true));
    // Three levels in cue 1 (1@50, 2.23@80, 2.25@20) and one in cue 2 (2.24@100) make four;
    // channel 1 is not carried on into cue 2. The count also keeps the comparison at the end from
    // passing on two empty lists.
    ASSERT_EQ(levelsOf(doc).size(), 4) << qPrintable(levelsOf(doc).join(u'\n'));
    const QString text = doc.asciiString();
    // Matches a $$subchannel line that has a number and then nothing but spaces, which is what a
    // parameter exported without a name would look like.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\$\\$subchannel \\d+ *\n")))) << qPrintable(text);

    QZCueDocument again;
    CTError error;
    ASSERT_TRUE(again.readFromDataOfTypeError(text.toUtf8(), kAscii, &error)) << qPrintable(error.description());
    EXPECT_TRUE(again.readNotes().isEmpty()) << qPrintable(again.readNotes().summary()) << qPrintable(text);
    EXPECT_EQ(levelsOf(again).join(u'\n').toStdString(), levelsOf(doc).join(u'\n').toStdString());
}

// Consoles write a channel with several dimmers as a pair a dimmer, and a
// dimmer that two channels share as a pair for each: every pair adds its
// address, opened as a show or merged into one.
TEST_F(ImportExportTest, EveryPatchPairOfAFileKeepsItsDimmer)
{
    // A pair reads channel<dimmer@level. Channel 1 gets dimmers 2 and 4 on the first line and 7 on
    // the second, so a later record has to add to an earlier one. Dimmer 5 goes to channel 3 and
    // then to channel 4, and must stay with both.
    const QByteArray file = "Ident 3:0\nManufacturer Electronic Theatre Controls\nConsole Expression\n"
                            "Patch 1 1<2@Hff 2<3@Hff 1<4@Hff 3<5@Hff\nPatch 1 4<5@H80 1<7@Hff\n"
                            "Cue 1\nChan 1@FL 4@50\nEnddata\n";
    const auto addresses = [](const QZChannelsSetup &setup, qint64 channel) {
        QList<qint64> list;
        const auto target = setup.channelTemplateForNumber(channel);
        for (const auto &part : target ? target->parts() : QZChannelTemplate::PartList())
            for (const auto &sc : part->subchannels())
                if (sc->address() > 0)
                    list << sc->address();
        std::sort(list.begin(), list.end());
        return list;
    };
    QZCueDocument opened;
    CTError error;
    ASSERT_TRUE(opened.readFromDataOfTypeError(file, kAscii, &error)) << qPrintable(error.description());
    QZCueDocument merged;
    merged.windowControllerDidLoadNib();
    ASSERT_TRUE(merged.mergeCuesFromAsciiDataImporting(file, true));
    for (QZCueDocument *doc : {&opened, &merged}) {
        const QZChannelsSetup &setup = *doc->channelsSetup();
        EXPECT_EQ(addresses(setup, 1), (QList<qint64>{2, 4, 7}));
        EXPECT_EQ(addresses(setup, 2), QList<qint64>{3});
        EXPECT_EQ(addresses(setup, 3), QList<qint64>{5});
        EXPECT_EQ(addresses(setup, 4), QList<qint64>{5});
        // The patch level is written in hexadecimal on a scale of 255: H80 is 128, and 128 / 255 *
        // 100 is about 50.2 percent, not an even 50.
        EXPECT_NEAR(setup.subchannelForNumberSubindex(4, 0)->level(), 128.0 / 255.0 * 100.0, 0.01);
        // Each dimmer of channel 1 is a dimmer of its own.
        for (const auto &part : setup.channelTemplateForNumber(1)->parts())
            EXPECT_EQ(part->typeName(), "dimmer");
    }
    // Merged into the one-to-one patch, the file's dimmers leave the channels they were on.
    EXPECT_EQ(addresses(*merged.channelsSetup(), 7), QList<qint64>{});
    // The file has no pair for dimmer 8, so channel 8 keeps the one it had before the merge.
    EXPECT_EQ(addresses(*merged.channelsSetup(), 8), QList<qint64>{8});
}

// Another console's export opened as a show: the records this reader does
// not take are told by kind before the warnings, which name the file's lines;
// its patch was among them, so the show is told it sends nothing.
TEST_F(ImportExportTest, WhatTheReaderLeavesOutIsToldByKindAndWarningsByTheirLine)
{
    const QByteArray text = "Ident 3:0\r\nManufacturer ETC\r\nConsole Eos\r\n\r\n"
                            "$Patch 1\r\n$$Address 1\r\n\r\n$Patch 2\r\n$$Address 2\r\n\r\n"
                            "Cue 1 1\r\nUp 5\r\nChan 1@50 2@999\r\n$$Param 1 1@10\r\n\r\n"
                            "$Group 1\r\nChan 1@10\r\nEnddata\r\n";
    QZCueDocument doc;
    CTError error;
    ASSERT_TRUE(doc.readFromDataOfTypeError(text, kAscii, &error)) << qPrintable(error.description());
    EXPECT_EQ(doc.readNotes().summary(), "2 $Patch records not read\n1 $$Param record not read\n"
                                         "1 $Group record not read\n"
                                         "No channel is patched to a dimmer: nothing is sent until channels "
                                         "are patched.\n"
                                         "line 13: Warning:  level above 100 (taken as 100) 2@999");
    ASSERT_TRUE(doc.cueForString(QStringLiteral("1")));
    // The text has another level for channel 1, 10, under the $Group record and in the $$Param
    // line. A level still at 50 shows that neither of them spilled over into cue 1.
    EXPECT_EQ(doc.cueForString(QStringLiteral("1"))->levelForChannelSubindex(1, 0), 50);
}

// Generated cue texts, opened from a file as the operator opens it: one
// channel on every one of the 6,144 addresses with the type of each part
// named, six channels on every address, and 2,048 channels sharing every
// address four ways, a pair a dimmer as consoles write them. Every pair keeps
// its dimmer as a part of its own. (Reading once went over the whole patch for
// each pair, and over every part for each part type: such files froze the
// window for minutes.)
TEST_F(ImportExportTest, ChannelsOnEveryAddressOpenFromAGeneratedFile)
{
    // The last shape asks for 4 * 6,144 = 24,576 pairs over 2,048 channels, an average of 12 a
    // channel.
    for (const PatchLineText &shape : {PatchLineText::everyAddress(1, true), PatchLineText::everyAddress(6),
                                       PatchLineText::sharedAddresses(2048, 4 * PatchLineText::kAddresses)}) {
        SCOPED_TRACE(shape.channels);
        const QString path = m_dir.filePath(QStringLiteral("every address.asc"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(shape.text());
        // Closed by hand because the document opens the same path while this object is still
        // alive; bytes left in its buffer would be missing from what is read. The next shape opens
        // the file for writing again, which empties it first.
        file.close();

        QZCueDocument doc;
        CTError error;
        ASSERT_TRUE(doc.readFromURLOfTypeError(path, kAscii, &error)) << qPrintable(error.description());
        // Channels count from 1, so the list has one entry more than there are channels and entry
        // 0 stays empty.
        QList<QStringList> expected(shape.channels + 1);
        for (int i = 0; i < shape.pairs; ++i) {
            const auto [channel, address] = shape.pair(i);
            const QString type = shape.partTypes ? QStringLiteral("LED %1").arg(address) : QStringLiteral("dimmer");
            // Padding the address to four places makes text order the same as number order, 12
            // before 100, so the lists in a failure message read by address.
            expected[channel] << QStringLiteral("%1 %2").arg(address, 4).arg(type);
        }
        const auto setup = doc.channelsSetup();
        ASSERT_EQ(setup->numberOfChannels(), shape.channels);
        for (int channel = 1; channel <= shape.channels; ++channel) {
            QStringList parts;
            for (const auto &part : setup->channelTemplateForNumber(channel)->parts())
                for (const auto &sc : part->subchannels())
                    parts << QStringLiteral("%1 %2").arg(sc->address(), 4).arg(part->typeName());
            parts.sort();
            expected[channel].sort();
            ASSERT_EQ(parts, expected[channel]) << channel;
        }
        // The highest channel's level shows that reading went on past the long patch and took the
        // cue as well.
        EXPECT_EQ(doc.cueForString(QStringLiteral("1"))->levelForChannelSubindex(shape.channels, 0), 50);
    }
}

TEST_F(ImportExportTest, ConsoleFilesOpenAndSaveAsAsciiReadsBackTheSameShow)
{
    for (const char *name : {"usitt_1991.asc", "other_console.asc"}) {
        QZCueDocument doc;
        CTError error;
        ASSERT_TRUE(doc.readFromURLOfTypeError(dataPath(name), kAscii, &error)) << name;
        // Opening a show is not an edit: whatever the reader changes while filling the document
        // must not be left as something to undo.
        EXPECT_FALSE(doc.undoManager().canUndo()) << name;
        // Without a lower limit, a reader that took nothing from the file would pass the round
        // trip below, as two empty shows compare equal.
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
    // 2.25 has an exact binary form, so looking it up as a float meets no rounding.
    const auto two = doc.cues()->existingCueForCueNumber(2.25f);
    ASSERT_TRUE(two);
    EXPECT_EQ(whatOf(two), QString::fromUtf8("Entrée — Müller, scene 1/2"));
    EXPECT_EQ(two->downString(), "2");
    EXPECT_EQ(whatOf(doc.groups()->cueAtIndex(0)), "Blue/Amber wash");
    EXPECT_FLOAT_EQ(float(doc.groups()->cueAtIndex(0)->levelForChannelSubindex(2, 0)), 0);
    // Channel 4 and the channels above 5 stay unpatched.
    EXPECT_EQ(doc.channelsSetup()->subchannelForNumberSubindex(3, 0)->address(), 3);
    const auto four = doc.channelsSetup()->subchannelForNumberSubindex(4, 0);
    // Unpatched may mean either that there is no subchannel or that there is one with address 0;
    // both are accepted.
    EXPECT_TRUE(!four || four->address() == 0);
}

// With every kind of record turned off, just the heading and the closing word are left, and the
// text ends without a line feed. The comparison is on the whole text, so any change to the heading
// has to be made here too.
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
    // With grouping by event off, each merge has to make a group of its own. The single undo
    // further down depends on that: it must take back the second merge and leave cue 1 of the
    // first.
    doc.undoManager().setGroupsByEvent(false);
    ASSERT_TRUE(doc.mergeCuesFromAsciiImporting(QStringLiteral("CUE 1\nCHAN 1@50\nENDDATA\n"), true));
    const QStringList before = summary(doc);

    // The text stops at a bad IDENT after its first record.
    EXPECT_FALSE(doc.mergeCuesFromAsciiImporting(QStringLiteral("CUE 5\nCHAN 2@70\nIDENT 9:9\nCUE 6\nENDDATA\n"), true));
    EXPECT_EQ(summary(doc), before);

    ASSERT_TRUE(doc.mergeCuesFromAsciiImporting(
        QStringLiteral("CUE 7\nCHAN 2@70 300@10\nGROUP 2\nCHAN 3@30\nSUB 1\nCHAN 4@40\nENDDATA\n"), true));
    // Cue 1 and cue 7: cue 5, read before the failed merge stopped, is not among them.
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
    // The byte E9 is an accented e in Windows-1252. In UTF-8 it would open a three-byte character,
    // which a line feed cannot continue, so the text is not valid UTF-8 and has to be read in the
    // other encoding.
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
    // The name has characters that XML reserves, so it comes back whole just when saving escapes
    // them and reading undoes it.
    other.settings().setShow(QStringLiteral("Other <show> & co"));
    CTError error;
    // The extension is in capitals, so the merge cannot count on finding it in small letters.
    const QString path = m_dir.filePath(QStringLiteral("other.QZCUES"));
    ASSERT_TRUE(other.saveToURLOfTypeForSaveOperationError(path, kShow, CTDocument::SaveOperation::SaveTo, &error));

    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    doc.undoManager().setGroupsByEvent(false);
    doc.settings().setShow(QStringLiteral("Ours"));
    doc.mergeCuesFromAsciiImporting(QStringLiteral("CUE 1\nCUE 2\nENDDATA\n"), true);
    ASSERT_TRUE(doc.mergeCuesFromFilename(path));
    ASSERT_EQ(doc.cues()->count(), 3);
    EXPECT_EQ(doc.cues()->cueAtIndex(2)->number(), 3);
    EXPECT_EQ(doc.settings().show(), "Other <show> & co");
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("Merge Cues"));
    // The same step takes the show's name back, and redo brings the other's.
    doc.undoManager().undo();
    EXPECT_EQ(doc.cues()->count(), 2);
    EXPECT_EQ(doc.settings().show(), "Ours");
    doc.undoManager().redo();
    EXPECT_EQ(doc.settings().show(), "Other <show> & co");
    // Back to the two cues of before the merge, which is the count the failed merge below is
    // checked against.
    doc.undoManager().undo();

    // A show file that does not parse merges nothing.
    EXPECT_FALSE(doc.mergeCuesFromFilename(write(QStringLiteral("bad.qzcues"), "<qzcues><cues>")));
    EXPECT_EQ(doc.cues()->count(), 2);
}

TEST_F(ImportExportTest, ChannelDataLines)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    // The fields are channel, group, use, note and dimmer, where 1.45 comes out as address 45. The
    // lines mix commas, tabs and both kinds of line end, and the last has no channel number.
    // Channel 112 lies above the 100 a new document starts with, so the import has to make room
    // for it.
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
    // 502 is 500 + 2: the fine half of a parameter is written as its subindex plus 500. The
    // resolution goes from 1 to 2 bytes on the existing subindex 2.
    doc.importChannelSummaryString(QStringLiteral("5.502,,,,"));
    EXPECT_EQ(doc.channelsSetup()->subchannelForNumberSubindex(5, 2)->resolution(), 2);
    EXPECT_EQ(doc.channelsSetup()->subchannelForNumberSubindex(5, 2)->address(), coarse->address());

    // Exported as XML, the texts are escaped.
    doc.channelsSetup()->partForChannelNumberSubindex(112, 0)->setNote(QStringLiteral("R<02> & \"x\""));
    const QString xml = m_dir.filePath(QStringLiteral("channels.xml"));
    // No format is passed: the extension of the path picks it, here XML and further down commas or
    // tabs.
    ASSERT_TRUE(doc.exportChannelDataToFile(xml));
    QZCueDocument read;
    read.windowControllerDidLoadNib();
    QFile file(xml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(read.importXMLChannelSummary(QString::fromUtf8(file.readAll())));
    const auto back = read.channelsSetup()->partForChannelNumberSubindex(112, 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->note(), "R<02> & \"x\"");

    // As ".csv" the lines are comma-separated (the quote in quotes) and read
    // back as they were written; as ".txt" tab-separated.
    doc.channelsSetup()->partForChannelNumberSubindex(112, 0)->setGroup(QStringLiteral("FOH, left"));
    for (const char *name : {"channels.csv", "channels.txt"}) {
        const QString path = m_dir.filePath(QLatin1String(name));
        ASSERT_TRUE(doc.exportChannelDataToFile(path));
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        const bool csv = path.endsWith(QLatin1String(".csv"));
        // A group with a comma inside tells the formats apart: it has to be quoted between commas,
        // while between tabs it can stand as it is.
        EXPECT_EQ(text.contains(u'\t'), !csv) << name;
        EXPECT_EQ(text.contains(QStringLiteral("\"FOH, left\"")), csv) << name;
        QZCueDocument again;
        again.windowControllerDidLoadNib();
        // The import gets the text alone, without the file name, so it has to find out from the
        // lines themselves which separator they use.
        EXPECT_TRUE(again.importChannelSummary(text)) << name;
        const auto part = again.channelsSetup()->partForChannelNumberSubindex(112, 0);
        ASSERT_TRUE(part) << name;
        EXPECT_EQ(part->group(), QStringLiteral("FOH, left")) << name;
        EXPECT_EQ(part->note(), "R<02> & \"x\"") << name;
        EXPECT_EQ(again.channelsSetup()->subchannelForNumberSubindex(112, 0)->address(), 45) << name;
        // The file names a dimmer without a use "Intensity"; read back, it has none still.
        EXPECT_EQ(part->use(), "spot") << name;
        EXPECT_EQ(again.channelsSetup()->partForChannelNumberSubindex(1, 0)->use(), QString()) << name;
    }
}

TEST_F(ImportExportTest, PlotFileImportsTheLightsOfShownLayers)
{
    // Light 107 lies directly in a shown layer and 108 inside a group there, so the import has to
    // go down into groups. Light 109 is complete too, but its layer is hidden. All three are above
    // the 100 channels of a new document, so whatever is found at these numbers came from the
    // plot.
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
    // A light in a hidden layer leaves no subchannel at all, not one without an address.
    EXPECT_FALSE(doc.channelsSetup()->subchannelForNumberSubindex(109, 0));
    EXPECT_EQ(doc.settings().show(), "Plot show");
}
