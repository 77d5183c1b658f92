/*
 * Runs the show's import, merge, export and pasteboard commands as chains of callbacks: the panels
 * supply a path, an option sheet follows where the command has one, and its OK leads to a call on
 * the document. Paths and pasted text travel by value in the callbacks, because the method that
 * started the chain may have returned by then. The callbacks also capture this, so the object, its
 * document and its panels must outlive an open dialog. Operations that change the show enclose the
 * document call in one undo group, which is closed on failure too.
 */
#include "app/tables/QZShowImportExport.h"

#include "app/tables/CueTableEditing.h"
#include "app/tables/QZAsciiOptionsSheet.h"
#include "app/tables/QZImportChannelsOptionsSheet.h"
#include "app/tables/QZMergeCuesOptionsSheet.h"
#include "cues/QZCue.h"
#include "document/QZChannelSummaryImport.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTReadNotes.h"
#include "platform/CTError.h"
#include "platform/CTUndoManager.h"
#include "platform/Pasteboard.h"

#include <QFileInfo>
#include <QMimeData>

namespace tessaline {

namespace {

const QString kChooseCuesTitle = QStringLiteral("Choose Cues File");
const QString kChooseCuesMessage = QStringLiteral("Choose Cues file to import.");
const QString kChooseFileTitle = QStringLiteral("Choose File");
const QString kChooseChannelsMessage = QStringLiteral("Choose file with channel data.");
const QString kAsciiTitle = QStringLiteral("ASCII Options");
const QString kImportChannelsTitle = QStringLiteral("Import Options");
const QString kMergeTitle = QStringLiteral("Merge Options");
using AsciiUse = QZAsciiOptionsSheet::Use;
// The import sheet opens on the page of the channel import itself.
constexpr qint64 kImportPageFlags = 1;

void tellFailure(const QString &message, const QString &informative)
{
    CueTableEditing::refuseEdit(message, informative);
}

} // namespace

QZShowImportExport::QZShowImportExport(QZCueDocument &document, Panels &panels)
    : m_doc(document), m_panels(panels)
{
}

QString QZShowImportExport::baseName() const
{
    // Only the last extension is dropped: a show displayed as "Act 1.v2.qzcues" gives "Act 1.v2",
    // and exportASCII then proposes "Act 1.v2.asc".
    return QFileInfo(m_doc.displayName()).completeBaseName();
}

// Turns the sheet's result code into a plain continuation: ok runs for code 1, and any other code
// ends the command without a message. The callback owns ok, since the sheet may finish after this
// call has returned.
void QZShowImportExport::runSheetThen(std::shared_ptr<OptionSheet> sheet, const QString &title,
                                      std::function<void()> ok)
{
    m_panels.runOptionSheet(std::move(sheet), title, [ok = std::move(ok)](int code) {
        if (code == 1)
            ok();
    });
}

// ---- cues ----

void QZShowImportExport::importQZCues()
{
    m_panels.chooseOpenPath(kChooseCuesTitle, kChooseCuesMessage, {QStringLiteral("qzcues")},
                            [this](const QString &path) {
                                // Another show's cues are merged as the merge sheet says.
                                runSheetThen(std::make_shared<QZMergeCuesOptionsSheet>(), kMergeTitle,
                                             [this, path] { mergeCuesFile(path); });
                            });
}

void QZShowImportExport::importASCIIFile()
{
    m_panels.chooseOpenPath(kChooseCuesTitle, kChooseCuesMessage, {QStringLiteral("asc")},
                            [this](const QString &path) {
                                // A file that cannot be taken is refused before any option is asked.
                                CTError error;
                                // The check comes before the sheet and touches no undo group. The
                                // message prefers the failure reason and falls back to the error's
                                // full description when there is none.
                                if (!QZCueDocument::checkAsciiFileError(path, &error)) {
                                    tellFailure(QStringLiteral("The file could not be imported."),
                                                QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(),
                                                                             error.localizedFailureReason.isEmpty()
                                                                                 ? error.description()
                                                                                 : error.localizedFailureReason));
                                    return;
                                }
                                runSheetThen(std::make_shared<QZAsciiOptionsSheet>(AsciiUse::Merge), kAsciiTitle,
                                             [this, path] { mergeCuesFile(path); });
                            });
}

// The last step of both importQZCues and importASCIIFile, which differ only in file type, early
// check and sheet. It returns whether the document took the file, after telling the operator about
// a failure.
bool QZShowImportExport::mergeCuesFile(const QString &path)
{
    CTReadNotes notes;
    // One undo step, named after the file it took in.
    CTUndoManager &undo = m_doc.undoManager();
    undo.beginUndoGrouping();
    const bool merged = m_doc.mergeCuesFromFilename(path, &notes);
    undo.setActionName(QStringLiteral("Import %1").arg(QFileInfo(path).fileName()));
    // The group must be closed before the result is examined; returning early on failure would
    // leave it open and later edits would fall into it.
    undo.endUndoGrouping();
    // Records the show cannot take (another console's patch or cue list
    // records) are named, as opening the file names them.
    if (!notes.isEmpty())
        m_panels.showReadNotes(QFileInfo(path).fileName(), notes.summary(int(notes.notes().size())));
    // The notes have been shown by now whatever the result, so a failed merge that left notes
    // produces them first and the failure message second.
    if (merged)
        return true;
    tellFailure(QStringLiteral("The file could not be imported."),
                QStringLiteral("%1 is missing, unreadable or not a cue file the show can take.")
                    .arg(QFileInfo(path).fileName()));
    return false;
}

void QZShowImportExport::exportASCII()
{
    m_panels.chooseSavePath(baseName() + QStringLiteral(".asc"), {QStringLiteral("asc")},
                            [this](const QString &path) {
                                runSheetThen(std::make_shared<QZAsciiOptionsSheet>(AsciiUse::Output), kAsciiTitle,
                                             [this, path] { exportASCIIToFile(path); });
                            });
}

bool QZShowImportExport::exportASCIIToFile(const QString &path)
{
    CTError error;
    if (m_doc.exportASCIIToFile(path, &error))
        return true;
    tellFailure(QStringLiteral("Error saving file"), QStringLiteral("Try saving in another location."));
    return false;
}

// ---- channel data ----

void QZShowImportExport::importChannelData()
{
    const QStringList types = {QStringLiteral("qzsetup"), QStringLiteral("xml"), QStringLiteral("qzxplot"),
                               QStringLiteral("txt"),     QStringLiteral("csv"), QStringLiteral("qzchannels")};
    m_panels.chooseOpenPath(kChooseFileTitle, kChooseChannelsMessage, types, [this](const QString &path) {
        // With flags 1, bits 2 and 4 are clear, so the sheet hides the minimum offset and the
        // add-to-patch box.
        auto sheet = std::make_shared<QZImportChannelsOptionsSheet>(kImportPageFlags);
        // Text and CSV files: the sheet names the columns the reader takes.
        const QString suffix = QFileInfo(path).suffix().toLower();
        // The suffix is lowered first, so "Rig.Patch.CSV" counts as csv and gets the explanation.
        if (suffix == QLatin1String("txt") || suffix == QLatin1String("csv"))
            sheet->setExplanation(QString::fromLatin1(QZChannelSummaryImport::kColumnsText));
        runSheetThen(std::move(sheet), kImportChannelsTitle, [this, path] { importChannelFile(path, false); });
    });
}

void QZShowImportExport::mergeChannelData()
{
    m_panels.chooseOpenPath(kChooseFileTitle, kChooseChannelsMessage, {QStringLiteral("qzsetup")},
                            [this](const QString &path) {
                                runSheetThen(std::make_shared<QZImportChannelsOptionsSheet>(kImportPageFlags),
                                             kImportChannelsTitle, [this, path] { importChannelFile(path, true); });
                            });
}

// Runs either the merge or the import and makes sure the operator hears about each problem once.
// The flag told records that the check has already put up a refusal or a question, which silences
// the later messages.
bool QZShowImportExport::importChannelFile(const QString &path, bool merge)
{
    CTError error;
    const QString name = QFileInfo(path).fileName();
    // Lines that change more than the channels they name are said before
    // anything changes: refused, or confirmed by the operator.
    bool told = false;
    QString notRead;
    // Runs from inside the document's import, with the plan it has made of the file. It must set
    // told before asking: a Cancel makes the import return false, and without the flag that would
    // be reported as a failure.
    const auto check = [&](const QZChannelSummaryImport &plan) {
        notRead = plan.skippedText();
        told = !plan.refusal().isNull() || !plan.changes().isNull();
        return confirmChannelSummaryImport(plan, QStringLiteral("channel data of \u201c%1\u201d").arg(name));
    };
    // One undo step, named after the file it took in.
    CTUndoManager &undo = m_doc.undoManager();
    undo.beginUndoGrouping();
    // Only the import takes the check. In a merge told stays false and notRead stays null, so no
    // notes are shown and a failure is always reported below.
    const bool done = merge ? m_doc.mergeChannelSummaryWithPath(path, &error)
                            : m_doc.importChannelSummaryWithPath(path, &error, check);
    undo.setActionName(QStringLiteral("Import %1").arg(name));
    undo.endUndoGrouping();
    // Skipped lines are shown here only when the check had nothing to say; otherwise its refusal
    // or question already carried the same text.
    if (done && !told && !notRead.isNull())
        m_panels.showReadNotes(name, notRead);
    // The bare file name stands in when the document gave no error description.
    if (!done && !told)
        tellFailure(QStringLiteral("The channel data could not be imported."),
                    error.localizedDescription.isEmpty() ? name : error.description());
    return done;
}

// Works from the plan alone and changes nothing, so it can serve imports that start elsewhere. A
// refusal is tested first and wins over changes; a plan with neither passes without a dialog, and
// its skipped lines are then left for the caller to show.
bool QZShowImportExport::confirmChannelSummaryImport(const QZChannelSummaryImport &plan, const QString &what)
{
    const QString notRead = plan.skippedText();
    // Adds the skipped lines after a blank line, so that one dialog tells everything.
    const auto withNotRead = [&](const QString &text) {
        return notRead.isNull() ? text : text + QStringLiteral("\n\n") + notRead;
    };
    if (const QString refused = plan.refusal(); !refused.isNull()) {
        tellFailure(QStringLiteral("The %1 was not imported.").arg(what), withNotRead(refused));
        return false;
    }
    // Button 0 is Import, so any other answer stops the import; reordering the buttons would
    // reverse the meaning.
    if (const QString changes = plan.changes(); !changes.isNull())
        return AlertPresenter::ask(QStringLiteral("Import the %1?").arg(what), withNotRead(changes),
                                   {QStringLiteral("Import"), QStringLiteral("Cancel")}) == 0;
    return true;
}

void QZShowImportExport::exportChannelData()
{
    m_panels.chooseSavePath(QStringLiteral("channel data.txt"),
                            {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("xml")},
                            [this](const QString &path) {
                                CTError error;
                                if (!m_doc.exportChannelDataToFile(path, &error))
                                    tellFailure(QStringLiteral("Error saving file"),
                                                QStringLiteral("Try saving in another location."));
                            });
}

// ---- pasteboard ----

bool QZShowImportExport::canPasteASCII() const
{
    const QMimeData *data = Pasteboard::general()->mimeData();
    return data && data->hasText();
}

void QZShowImportExport::pasteASCII()
{
    // This also guards the line below, which uses the mime data without checking it for null.
    if (!canPasteASCII())
        return;
    // The text is taken now: what the pasteboard holds when the sheet ends may differ.
    const QString text = Pasteboard::general()->mimeData()->text();
    runSheetThen(std::make_shared<QZAsciiOptionsSheet>(AsciiUse::Merge), kAsciiTitle, [this, text] { pasteASCIIText(text); });
}

// Merges cue text as one undo step and returns the document's answer. It takes the text as an
// argument, so it does not depend on the pasteboard.
bool QZShowImportExport::pasteASCIIText(const QString &text)
{
    QString merged = text;
    // Bare channel lines in cue display belong to the current cue.
    if (m_doc.displayMode() == 0 && merged.startsWith(QLatin1String("chan"), Qt::CaseInsensitive)) {
        // With cue 12 current, "chan 1 @ 50" becomes "Cue 12", a line break and the original text.
        // Without a current cue the text is merged unchanged.
        if (const auto cue = m_doc.currentQZCue())
            merged = QStringLiteral("Cue %1\n%2").arg(cue->numberString(), merged);
    }
    CTUndoManager &undo = m_doc.undoManager();
    undo.beginUndoGrouping();
    undo.setActionNameIfUnnamed(QStringLiteral("Paste ASCII"));
    const bool done = m_doc.mergeCuesFromAsciiImporting(merged, true);
    undo.endUndoGrouping();
    return done;
}

void QZShowImportExport::copyASCII()
{
    // The text is built inside the callback, after OK, so that it follows the options just chosen.
    // Ownership of the data then moves to the pasteboard.
    runSheetThen(std::make_shared<QZAsciiOptionsSheet>(AsciiUse::Output), kAsciiTitle, [this] {
        auto data = std::make_unique<QMimeData>();
        data->setText(m_doc.asciiString());
        Pasteboard::general()->setMimeData(std::move(data));
    });
}

} // namespace tessaline
