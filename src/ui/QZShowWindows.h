#pragma once

#include "app/QZDocumentOpener.h"

#include <QMetaObject>

class QWidget;

#include <functional>
#include <memory>
#include <vector>

namespace tessaline {

struct CTError;
class QZShowWindowController;

// The open shows of the process, in the order they opened, each with its
// windows; what the application delegate opens and closes shows through.
// "patch_hilited_to" (the Art-Net nodes window's patch to a device) goes to
// the front show alone.
// Main thread.
class QZShowWindows : public QZDocumentOpener
{
public:
    QZShowWindows();
    ~QZShowWindows() override;

    int numberOfOpenDocuments() const override { return int(m_shows.size()); }
    bool openUntitledDocument() override;
    bool openDocumentAtPath(const QString &path) override;
    // Opens a show file, or brings its window forward when it is open
    // already; a file that cannot be read answers false with the reason.
    // USITT ASCII cue text (".asc", or a file of another name that is not
    // XML) opens, after its options sheet, as a new untitled show marked changed.
    bool openDocumentAtPath(const QString &path, CTError *error);
    // A file the operator chose to open (File › Open): through the opener
    // the application installs, which offers a newer temporary copy of the
    // show first; else as openDocumentAtPath. A failure is told.
    bool openChosenFile(const QString &path);
    void setChosenFileOpener(std::function<bool(const QString &)> opener) { m_chosenFileOpener = std::move(opener); }
    bool openUntitledDocumentFromCopy(const QString &copy, const QString &key) override;
    bool takeCopyIntoOpenDocument(const QString &path, const QString &copy) override;
    QZOperatorQuestions *questionsOfOpenDocument(const QString &path) override;
    void readCuesOfShowsOpenedStageFirst() override;
    static bool fileIsAsciiCueText(const QString &path);
    QString lastDocumentPath() const override;
    void closeAllDocuments() override;

    QZShowWindowController *showAt(int index) const;
    // The show whose window was active last (another window, the Art-Net
    // nodes say, may be active now); the last opened when none has been.
    QZShowWindowController *frontShow() const;
    // The open show of a file, if any.
    QZShowWindowController *showForPath(const QString &path) const;
    // The open show of a document, or of a window (its main window or one
    // of its own), if any.
    QZShowWindowController *showForDocument(const void *document) const;
    QZShowWindowController *showForWindow(const QWidget *window) const;
    // Before quitting: each show with unsaved changes is saved or let go as
    // its owner answers; false when the quit is cancelled.
    bool reviewUnsavedDocuments(const std::function<bool(QZShowWindowController &)> &mayClose) const;
    // Runs on every new show window before it shows (the application's menus).
    void setWindowDecorator(std::function<void(QZShowWindowController &)> decorator)
    {
        m_decorator = std::move(decorator);
    }

private:
    QZShowWindowController &add(std::unique_ptr<class QZCueDocument> document);
    // Opens the show of a file whose stage a crashed session left without
    // its cues (their read follows); false when it is not so opened.
    bool openStageFirst(const QString &path);
    void remove(QZShowWindowController &show);

    std::vector<std::unique_ptr<QZShowWindowController>> m_shows;
    std::function<void(QZShowWindowController &)> m_decorator;
    std::function<bool(const QString &)> m_chosenFileOpener;
    QZShowWindowController *m_front = nullptr;
    // Shows opened without their cues, whose files are still to be read whole.
    std::vector<QZShowWindowController *> m_stageFirst;
    QMetaObject::Connection m_focusWatch;
};

} // namespace tessaline
