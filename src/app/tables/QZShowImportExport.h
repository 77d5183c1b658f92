#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tessaline {

class OptionSheet;
class QZChannelSummaryImport;
class QZCueDocument;

// The show's import, export and merge commands: each asks for its file, then
// runs the option sheet that says what the operation takes (the sheet writes
// its preference keys as the operator changes it), and only on OK runs the
// document's operation, which reads those keys. Cancel at either step leaves
// the show and the files as they were. A failed read or write is told to the
// operator. Holds the document unretained. Main thread.
class QZShowImportExport
{
public:
    // What asks the operator; the window answers with dialogs, tests directly.
    class Panels
    {
    public:
        virtual ~Panels() = default;
        // A file to read; chosen is called only when the operator confirms.
        virtual void chooseOpenPath(const QString &title, const QString &message, const QStringList &types,
                                    std::function<void(const QString &)> chosen) = 0;
        // A file to write, proposed under a name.
        virtual void chooseSavePath(const QString &proposedName, const QStringList &types,
                                    std::function<void(const QString &)> chosen) = 0;
        // Runs the sheet (kept alive until done); done gets 1 (OK) or -1 (Cancel).
        virtual void runOptionSheet(std::shared_ptr<OptionSheet> sheet, const QString &title,
                                    std::function<void(int)> done) = 0;
        // What reading the file left out or changed, one note a line, as
        // opening a show tells it.
        virtual void showReadNotes(const QString &fileName, const QString &notes) = 0;
    };

    QZShowImportExport(QZCueDocument &document, Panels &panels);

    // Cues from another show file (merge sheet first) or a cue-text file.
    void importQZCues();
    // USITT ASCII cue text merged into the show (ASCII sheet for input).
    void importASCIIFile();
    // The show as USITT ASCII cue text (ASCII sheet for output).
    void exportASCII();
    // Channel data (text, CSV, XML, plot) into the patch (channel import sheet).
    void importChannelData();
    // A channel setup file merged into the patch (channel import sheet).
    void mergeChannelData();
    // The patch as channel data (no sheet).
    void exportChannelData();
    // Cue text from the general pasteboard (ASCII sheet for input); in cue
    // display, bare channel lines land in the current cue.
    void pasteASCII();
    bool canPasteASCII() const;
    // The show as cue text onto the general pasteboard (ASCII sheet for output).
    void copyASCII();

    // The operations the sheets lead to, answering whether they succeeded.
    bool mergeCuesFile(const QString &path);
    bool exportASCIIToFile(const QString &path);
    bool importChannelFile(const QString &path, bool merge);
    bool pasteASCIIText(const QString &text);

    // What an import of channel data says before it acts, wherever it came
    // from ("what" names it: "channel data of “list.csv”"): a refusal is told
    // (false); changes beyond the channels it names are asked (the answer);
    // anything else goes ahead (true).
    static bool confirmChannelSummaryImport(const QZChannelSummaryImport &plan, const QString &what);

private:
    QString baseName() const;
    void runSheetThen(std::shared_ptr<OptionSheet> sheet, const QString &title, std::function<void()> ok);

    QZCueDocument &m_doc;
    Panels &m_panels;
};

} // namespace tessaline
