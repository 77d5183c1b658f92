#pragma once

#include "app/tables/ReloadListeners.h"
#include "remote/QZNetSharingDelegate.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tessaline {

class QZCommandLineController;
class QZCue;
class QZCueDocument;
class QZCueList;
class QZCueStructureEditor;
class QZDocumentEditor;
class QZDocumentPlayback;

// What the controllers of the cue sheet, cue times and group and sub tables
// share: the show they edit, the views told when their rows were read
// again, and deleting, copying, cutting and pasting the entries of selected
// rows through the document's undoable operations.
// Holds the command line (and through it the show) and playback unretained.
// Main thread.
class CueTableController : public QZNetSharingDelegate
{
public:
    ~CueTableController() override;

    QZCueDocument &cueDocument() const { return m_doc; }
    // The list the rows come from: the show's cues unless the table shows another.
    virtual std::shared_ptr<QZCueList> cueList() const;
    // The entry at that index of the list; none outside it.
    std::shared_ptr<QZCue> cueAtIndex(qsizetype row) const;
    // The views told when the rows were read again (several may show one table).
    ReloadListeners &reloadListeners() { return m_reloadListeners; }
    // The sharing server's address for the page's links.
    void setNetSharingAddress(std::function<QString()> address) { m_address = std::move(address); }
    virtual void reload() = 0;

    // Asks first; answers whether it deleted.
    bool deleteCue(const QList<qsizetype> &rows);
    void deleteCues(const QList<qsizetype> &rows);
    void copyCues(const QList<qsizetype> &rows);
    void cut(const QList<qsizetype> &rows);
    // A paste goes into the list the show edits now (its display's list):
    // only that list's table takes one, and only of what the pasteboard
    // holds as cues or show text. Elsewhere paste does nothing.
    bool canPaste() const;
    void paste();

protected:
    CueTableController(QZCommandLineController &commandLine, QZDocumentPlayback *playback);

    // The entry a row shows; none for a row outside the table.
    virtual std::shared_ptr<QZCue> cueOfRow(qsizetype row) { return cueAtIndex(row); }
    // Whether entries may be deleted now.
    virtual bool mayDelete() const { return true; }
    // The entry that took the last deleted one's place becomes current.
    virtual void makeCurrentAfterDelete(const std::shared_ptr<QZCue> &entry);
    // The entries of the rows, each once, in row order.
    QList<std::shared_ptr<QZCue>> cuesOfRows(const QList<qsizetype> &rows);
    QString netSharingAddress() const { return m_address ? m_address() : QString(); }
    void notifyReloaded() const { m_reloadListeners.notify(); }

    QZCommandLineController &m_cl;
    // Outlives the command line (the show window closes its command line first).
    QZCueDocument &m_doc;
    QZDocumentEditor &m_editor;
    std::unique_ptr<QZCueStructureEditor> m_structure;
    QZDocumentPlayback *m_playback;

private:
    ReloadListeners m_reloadListeners;
    std::function<QString()> m_address;
};

} // namespace tessaline
