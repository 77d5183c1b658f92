/*
 * Runs the import, export, paste and copy commands of QZShowImportExport against a real document,
 * with ScriptedPanels answering in place of dialogs. A test prepares a file or the pasteboard,
 * sets the script's path, answer and settings, calls a command, then checks what the panels were
 * shown and what the document now holds. The scripted panels call back before they return, so a
 * command's effects can be checked on the next line. Most tests run a command with Cancel first
 * and then with OK, to show that the sheet's answer decides.
 */
#include "app/tables/OptionSheet.h"
#include "app/tables/QZShowImportExport.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "foundation/CTReadNotes.h"
#include "platform/CTError.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTUserDefaults.h"

#include "app/TablesTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMimeData>

namespace tessaline::test {
namespace {

// Answers the panels as a script says: the file to pick (none: cancelled),
// what to change in a sheet and the sheet's answer.
class ScriptedPanels : public QZShowImportExport::Panels
{
public:
    void chooseOpenPath(const QString &, const QString &, const QStringList &types,
                        std::function<void(const QString &)> chosen) override
    {
        offeredTypes = types;
        if (!path.isEmpty())
            chosen(path);
    }
    void chooseSavePath(const QString &proposedName, const QStringList &,
                        std::function<void(const QString &)> chosen) override
    {
        proposed = proposedName;
        if (!path.isEmpty())
            chosen(path);
    }
    // Writes the settings before giving the answer, so a cancelled sheet has received them too.
    // The channel data test relies on this when it finds import_patch stored after a Cancel.
    void runOptionSheet(std::shared_ptr<OptionSheet> sheet, const QString &title,
                        std::function<void(int)> done) override
    {
        sheets.append(title);
        for (const auto &[key, value] : settings)
            sheet->setValue(key, value);
        done(answer);
    }
    void showReadNotes(const QString &fileName, const QString &notes) override
    {
        told.append(fileName + QStringLiteral(": ") + notes);
    }

    QString path;
    // 1 is OK and -1 is Cancel. The value stays until a test changes it, so it answers every sheet
    // that follows.
    int answer = 1;
    QList<std::pair<QString, QVariant>> settings;
    // Titles pile up over a test, so comparing with a single title holds only after the first
    // command that runs a sheet.
    QStringList sheets;
    QStringList offeredTypes;
    QString proposed;
    QStringList told; // the read notes shown, one entry a file
};

// panels is declared before commands because commands is built on it; members are also destroyed
// in reverse order, so the panels outlive the commands.
class ShowImportExportTest : public TablesTest
{
protected:
    // The standard defaults are shared by the whole process, so the options are set here again for
    // each test's new fixture.
    ShowImportExportTest()
    {
        CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
        for (const char *key : {"ascii_cues_enabled", "import_group"})
            defaults.setBoolForKey(true, QLatin1String(key));
        // Other tests may have left narrowing options on.
        for (const char *key : {"merge_limit_channel_range", "translate_on_import", "ascii_translate_enabled",
                                "ascii_clear_enabled"})
            defaults.setBoolForKey(false, QLatin1String(key));
        defaults.setObjectForKey(QString(), QStringLiteral("ascii_accepted_page"));
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // EXPECT, not ASSERT: a failing ASSERT returns without a value, which a function returning
        // QString cannot do.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The QFile closes as it goes out of scope, so the bytes are on disk before a command
        // opens the path.
        return path;
    }
    ScriptedPanels panels;
    QZShowImportExport commands{doc, panels};
    QTemporaryDir m_dir;
};

TEST_F(ShowImportExportTest, ChannelDataIsImportedOnlyAfterTheSheetsOK)
{
    panels.path = write(QStringLiteral("plot.csv"), "112,Front,Spot,R02,600\n");
    panels.settings = {{QStringLiteral("import_patch"), true}};
    // Gives an empty string both when channel 112 has no part and when its part has no group.
    const auto groupOf112 = [&] {
        const auto part = doc.channelsSetup()->partForChannelNumberSubindex(112, 0);
        return part ? part->group() : QString();
    };

    panels.answer = -1;
    commands.importChannelData();
    EXPECT_EQ(panels.sheets, QStringList{QStringLiteral("Import Options")});
    EXPECT_TRUE(panels.offeredTypes.contains(QStringLiteral("qzxplot")));
    EXPECT_TRUE(groupOf112().isEmpty());
    // The sheet wrote its key even though it was cancelled.
    EXPECT_TRUE(CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("import_patch")));

    // Only the answer changes: the same file and settings now give channel 112 the group Front and
    // the address 600.
    panels.answer = 1;
    commands.importChannelData();
    EXPECT_EQ(groupOf112(), QStringLiteral("Front"));
    ASSERT_TRUE(doc.channelsSetup()->subchannelForNumberSubindex(112, 0));
    EXPECT_EQ(doc.channelsSetup()->subchannelForNumberSubindex(112, 0)->address(), 600);

    // A file that cannot be read is told, and changes nothing.
    panels.path = m_dir.filePath(QStringLiteral("missing.csv"));
    EXPECT_FALSE(commands.importChannelFile(panels.path, false));
    EXPECT_EQ(groupOf112(), QStringLiteral("Front"));
}

TEST_F(ShowImportExportTest, AnotherShowsCuesAreMergedAsTheMergeSheetSays)
{
    makeCues(2);
    QZCueDocument other;
    other.windowControllerDidLoadNib();
    other.mergeCuesFromAsciiImporting(QStringLiteral("CUE 7\nCHAN 1@30\nENDDATA\n"), true);
    CTError error;
    panels.path = m_dir.filePath(QStringLiteral("other.qzcues"));
    ASSERT_TRUE(other.saveToURLOfTypeForSaveOperationError(panels.path, QString::fromLatin1(QZCueDocument::kShowFileType),
                                                           CTDocument::SaveOperation::SaveTo, &error));

    panels.answer = -1;
    commands.importQZCues();
    EXPECT_EQ(panels.sheets, QStringList{QStringLiteral("Merge Options")});
    EXPECT_FALSE(doc.cues()->existingCueForCueNumber(7));

    // Cue 7 is in neither of the show's own numbers, 1 and 2, so the merge adds a cue and the
    // count goes from 2 to 3.
    panels.answer = 1;
    panels.settings = {{QStringLiteral("merge_cues"), true}};
    commands.importQZCues();
    EXPECT_TRUE(doc.cues()->existingCueForCueNumber(7));
    EXPECT_EQ(doc.cues()->count(), 3);
    // One undo step, named after the file, takes the merge back.
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("Import other.qzcues"));
    doc.undoManager().undo();
    EXPECT_FALSE(doc.cues()->existingCueForCueNumber(7));
    EXPECT_EQ(doc.cues()->count(), 2);
}

// Cue text whose records are all of kinds the show cannot take (another
// console's patch, channel moves and cue lists) is imported with the same
// notes File › Open shows for it: every kind left out is named, and no cue
// comes of it.
TEST_F(ShowImportExportTest, ImportingCueTextOfSkippedRecordsNamesEveryKindLeftOut)
{
    makeCues(2);
    const QByteArray text = "Ident 3:0\n$$ChanMove 1 2\n$Patch 1 1<1\n$Patch 2 2<2\n$CueList 1 Main\nEnddata\n";
    // What opening the same file tells.
    QZCueDocument opened;
    CTError error;
    ASSERT_TRUE(opened.readFromDataOfTypeError(text, QString::fromLatin1(QZCueDocument::kAsciiType), &error));
    const CTReadNotes &openNotes = opened.readNotes();
    // With no notes from opening, the comparison below would prove nothing.
    ASSERT_FALSE(openNotes.isEmpty());

    panels.path = write(QStringLiteral("other.asc"), text);
    commands.importASCIIFile();
    ASSERT_EQ(panels.told.size(), 1) << "the import said nothing";
    EXPECT_EQ(panels.told.first(), QStringLiteral("other.asc: ") + openNotes.summary(int(openNotes.notes().size())));
    // Checked apart from the comparison above, which would still pass if opening and importing
    // both left out the same kind.
    for (const char *kind : {"$$ChanMove", "$Patch", "$CueList"})
        EXPECT_TRUE(panels.told.first().contains(QLatin1String(kind))) << kind;
    EXPECT_EQ(doc.cues()->count(), 2) << "no cue comes of records left out";
}

TEST_F(ShowImportExportTest, PastedChannelLinesLandInTheCurrentCue)
{
    makeCues(2);
    // The pasted line names no cue, so the current cue decides where the level goes: cue 2 gets
    // channel 4 at 40 and cue 1 stays at 0.
    doc.setCurrentQZCue(cueNumber(2));
    EXPECT_FALSE(commands.canPasteASCII());
    auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("chan 4@40\nENDDATA\n"));
    Pasteboard::general()->setMimeData(std::move(text));
    ASSERT_TRUE(commands.canPasteASCII());

    panels.answer = -1;
    commands.pasteASCII();
    EXPECT_DOUBLE_EQ(cueNumber(2)->levelForChannelSubindex(4, 0), 0);
    panels.answer = 1;
    commands.pasteASCII();
    EXPECT_DOUBLE_EQ(cueNumber(2)->levelForChannelSubindex(4, 0), 40);
    EXPECT_DOUBLE_EQ(cueNumber(1)->levelForChannelSubindex(4, 0), 0);

    // Copy: the show's cue text goes onto the pasteboard only after OK.
    Pasteboard::general()->setMimeData(nullptr);
    // The pasteboard was just emptied, so canPasteASCII now tells whether copyASCII put text
    // there: not after Cancel, but after OK.
    panels.answer = -1;
    commands.copyASCII();
    EXPECT_FALSE(commands.canPasteASCII());
    panels.answer = 1;
    commands.copyASCII();
    ASSERT_TRUE(commands.canPasteASCII());
    EXPECT_TRUE(Pasteboard::general()->mimeData()->text().startsWith(QStringLiteral("Ident 3:0")));
}

} // namespace
} // namespace tessaline::test
