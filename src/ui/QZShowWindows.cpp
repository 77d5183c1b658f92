/*
 * Keeps the open shows as owned window controllers in opening order, and routes opening, lookup
 * and closing through that one list. Opening fills a document first and then passes it to add(),
 * which puts the controller in the list and shows its window. A controller calls back into
 * remove(), which destroys it, so the raw pointers held beside the list are compared with its
 * entries before they are used. A show whose stage must return quickly opens without its cues, and
 * readCuesOfShowsOpenedStageFirst() reads them afterwards.
 */
#include "ui/QZShowWindows.h"

#include "document/QZCueDocument.h"
#include "document/ShowFileWithoutCues.h"
#include "foundation/CTLog.h"
#include "platform/CTError.h"
#include "platform/CTNotificationCenter.h"
#include "playback/QZLiveStateKeeper.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueDocumentAuxWindow.h"
#include "ui/QZShowFileActions.h"
#include "ui/QZShowWindowController.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace tessaline {

QZShowWindows::QZShowWindows()
{
    // The front show is the one whose main window took focus last.
    m_focusWatch = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [this](QWindow *window) {
        // A null window, as when the application loses focus, matches nothing and leaves the front
        // show as it was; so does a window that is no show's main window.
        for (const auto &show : m_shows)
            if (window && show->mainWindow() && show->mainWindow()->windowHandle() == window)
                m_front = show.get();
    });
    CTNotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(QZCueDocument::kPatchHilitedToNotification), nullptr,
        [this](const CTNotification &notification) {
            // Without an open show, or with a payload that yields no text, the notification is
            // dropped.
            const auto *text = notification.payloadAs<QString>();
            if (QZShowWindowController *show = frontShow(); show && text)
                show->document().patchHilitedTo(*text);
        });
}

QZShowWindows::~QZShowWindows()
{
    // Both callbacks capture this, and the focus connection would last as long as qGuiApp. They
    // end before the shows close, because hiding windows can move the focus and call back in here.
    CTNotificationCenter::defaultCenter().removeObserver(this);
    QObject::disconnect(m_focusWatch);
    closeAllDocuments();
}

QZShowWindowController *QZShowWindows::frontShow() const
{
    // m_front is only compared, not followed, since closeAllDocuments() leaves it pointing at a
    // destroyed show. A pointer not in the list falls back to the show opened last.
    for (const auto &show : m_shows)
        if (show.get() == m_front)
            return m_front;
    return m_shows.empty() ? nullptr : m_shows.back().get();
}

QZShowWindowController &QZShowWindows::add(std::unique_ptr<QZCueDocument> document)
{
    // The callback ends in remove(), which destroys the controller that made the call.
    auto show = std::make_unique<QZShowWindowController>(std::move(document),
                                                        [this](QZShowWindowController &s) { remove(s); });
    // Taken before the move: the unique_ptr changes hands, but the controller keeps its address.
    QZShowWindowController &added = *show;
    // Listed before it is decorated and shown, so that lookups and focus changes set off by either
    // step already find it.
    m_shows.push_back(std::move(show));
    if (m_decorator)
        m_decorator(added);
    added.showWindow();
    // The show just opened is the front one until another window takes focus.
    m_front = &added;
    return added;
}

void QZShowWindows::remove(QZShowWindowController &show)
{
    // Erasing destroys the controller, so the reference is dead afterwards and m_front is compared
    // first. During closeAllDocuments() the list is already empty and nothing is erased here.
    const auto it = std::find_if(m_shows.begin(), m_shows.end(), [&](const auto &s) { return s.get() == &show; });
    if (&show == m_front)
        m_front = nullptr;
    if (it != m_shows.end())
        m_shows.erase(it);
}

bool QZShowWindows::openUntitledDocument()
{
    add(std::make_unique<QZCueDocument>());
    return true;
}

bool QZShowWindows::openDocumentAtPath(const QString &path)
{
    // The overload with an error hands the reason back; this one logs it and tells the operator,
    // over the window of the show opened last if there is one.
    CTError error;
    if (!openDocumentAtPath(path, &error)) {
        CTLog::reportStatusLevel(QStringLiteral("Could not open %1: %2").arg(path, error.localizedDescription), StatusLevelError);
        QZShowFileActions::reportOpenFailure(m_shows.empty() ? nullptr : m_shows.back()->mainWindow(), path, error);
        return false;
    }
    return true;
}

bool QZShowWindows::openChosenFile(const QString &path)
{
    return m_chosenFileOpener ? m_chosenFileOpener(path) : openDocumentAtPath(path);
}

bool QZShowWindows::openUntitledDocumentFromCopy(const QString &copy, const QString &key)
{
    // A missing or unreadable copy does not stop the opening: an empty show then takes the key
    // instead, and the answer is still true.
    auto document = std::make_unique<QZCueDocument>();
    bool fromCopy = false;
    if (!copy.isEmpty() && QFileInfo(copy).isFile()) {
        CTError error;
        fromCopy = document->readContentsOfURLAsURLOfTypeError(copy, QString(),
                                                               QLatin1String(QZCueDocument::kShowFileType), &error);
        if (!fromCopy) {
            CTLog::reportStatusLevel(QStringLiteral("The temporary copy %1 could not be read: %2")
                                         .arg(copy, error.localizedDescription),
                                     StatusLevelError);
            // The failed read may have filled the document in part, so a new one replaces it.
            document = std::make_unique<QZCueDocument>();
        }
    }
    // The key before the window: the live-state keeper finds its record by it.
    document->adoptUntitledKey(key);
    QZShowWindowController &show = add(std::move(document));
    if (fromCopy) {
        // Never saved: everything in it is unsaved.
        show.document().updateChangeCount(CTDocument::ChangeKind::Done);
        QZShowFileActions::tellReadNotes(show);
    }
    return true;
}

bool QZShowWindows::takeCopyIntoOpenDocument(const QString &path, const QString &copy)
{
    // False has two meanings here: no open show has this path, which is silent, or the copy could
    // not be read, which is reported.
    QZShowWindowController *show = showForPath(path);
    if (!show)
        return false;
    CTError error;
    if (!show->takeContentsOfCopy(copy, &error)) {
        QZShowFileActions::reportOpenFailure(show->mainWindow(), copy, error);
        return false;
    }
    QZShowFileActions::tellReadNotes(*show);
    return true;
}

QZOperatorQuestions *QZShowWindows::questionsOfOpenDocument(const QString &path)
{
    QZShowWindowController *show = showForPath(path);
    return show ? &show->document().questions() : nullptr;
}

bool QZShowWindows::openDocumentAtPath(const QString &path, CTError *error)
{
    // Checked before anything is read, so that a file already open does not get a second document
    // with its own unsaved changes.
    if (QZShowWindowController *open = showForPath(path)) {
        open->showWindow();
        return true;
    }
    const QString type = QLatin1String(fileIsAsciiCueText(path) ? QZCueDocument::kAsciiType
                                                                 : QZCueDocument::kShowFileType);
    auto document = std::make_unique<QZCueDocument>();
    if (type == QLatin1String(QZCueDocument::kAsciiType)) {
        // A file that cannot be read is refused before any option is asked.
        if (!QZCueDocument::checkAsciiFileError(path, error))
            return false;
        // Cue text opens as a new show, as its options say; cancelled, the
        // show stays new and empty.
        QWidget *parent = m_shows.empty() ? nullptr : m_shows.back()->mainWindow();
        // Cancelling still answers true, so the caller reports no failure. Once accepted, the
        // options lead on to the ordinary read below.
        if (!QZShowFileActions::runAsciiOptions(parent, true)) {
            add(std::move(document));
            return true;
        }
    }
    // False is no error here: the whole file is then read in the ordinary way, and that read gives
    // the reason if it fails too.
    if (type == QLatin1String(QZCueDocument::kShowFileType) && openStageFirst(path))
        return true;
    // Read before add(), so a failure drops the document without a window having appeared.
    if (!document->readFromURLOfTypeError(path, type, error))
        return false;
    QZShowWindowController &show = add(std::move(document));
    QZShowFileActions::tellReadNotes(show);
    QZShowFileActions::tellOpenedReadOnly(show);
    return true;
}

bool QZShowWindows::openStageFirst(const QString &path)
{
    // Only a stage the launch puts back waits for nothing: a big show's cues
    // take seconds to read, while the nodes count a few seconds without
    // data as a loss.
    if (QZLiveStateKeeper::foundRecords() != QZLiveStateKeeper::FoundRecords::PutBack
        || !QZLiveStateKeeper::wouldPutOnStage(QZLiveStateKeeper::recordPathForShow(path)))
        return false;
    QFile file(path);
    // A file that cannot be opened gives an empty head, which ends the attempt below like a failed
    // temporary file does.
    const QByteArray head = file.open(QIODevice::ReadOnly) ? showFileTextWithoutCues(file.readAll()) : QByteArray();
    // Must stay in scope until the document has read it, as QTemporaryFile deletes its file when
    // destroyed. The flush matters because the document opens the file by name and would miss
    // buffered bytes.
    QTemporaryFile headFile;
    if (head.isEmpty() || !headFile.open() || headFile.write(head) != head.size() || !headFile.flush())
        return false;
    auto document = std::make_unique<QZCueDocument>();
    CTError error;
    // The contents come from the temporary file, but the show's own path goes along as its URL;
    // the later read of the cues takes the path from the document.
    if (!document->readContentsOfURLAsURLOfTypeError(headFile.fileName(), path,
                                                    QLatin1String(QZCueDocument::kShowFileType), &error))
        return false;
    QZShowWindowController &show = add(std::move(document));
    if (QZLiveStateKeeper *keeper = show.liveStateKeeper())
        keeper->holdUncleanEnd();
    m_stageFirst.push_back(&show);
    return true;
}

void QZShowWindows::readCuesOfShowsOpenedStageFirst()
{
    // The list is emptied before the loop, so each waiting show gets one attempt and an entry
    // added meanwhile cannot upset the iteration.
    for (QZShowWindowController *waiting : std::exchange(m_stageFirst, {})) {
        // The show may have been closed since it opened, so its pointer is looked up in the list
        // before it is followed.
        const auto open = std::find_if(m_shows.begin(), m_shows.end(), [&](const auto &s) { return s.get() == waiting; });
        if (open == m_shows.end())
            continue;
        QZShowWindowController &show = **open;
        const QString path = show.document().fileURL();
        CTError error;
        if (show.readCuesUnderStage(&error)) {
            CTLog::reportStatusLevel(
                QStringLiteral("The cues of \u201c%1\u201d are read; its stage came back before them.")
                    .arg(QFileInfo(path).fileName()),
                StatusLevelNotice);
            QZShowFileActions::tellReadNotes(show);
            continue;
        }
        // Never a show without its cues that a save would write over its file.
        CTLog::reportStatusLevel(QStringLiteral("Could not open %1: %2").arg(path, error.localizedDescription),
                                 StatusLevelError);
        QZShowFileActions::reportOpenFailure(show.mainWindow(), path, error);
        show.mainWindow()->close();
    }
}

bool QZShowWindows::fileIsAsciiCueText(const QString &path)
{
    // The two known suffixes decide without opening the file: "a.ASC" is cue text and "a.qzcues" a
    // show, whatever they contain.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0)
        return true;
    if (suffix.compare(QLatin1String("qzcues"), Qt::CaseInsensitive) == 0)
        return false;
    // Another name: a show file is XML, cue text is not.
    QFile file(path);
    // An unreadable file counts as a show file, leaving the failure to the show reader.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first character that is not blank matters. The UTF-8 byte order mark goes first,
    // since trimmed() would keep it: a mark, two spaces and "<?xml" give false, "Cue 1" gives
    // true, and an empty or blank head gives false.
    QByteArray head = file.read(512);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    head = head.trimmed();
    return !head.isEmpty() && !head.startsWith('<');
}

QZShowWindowController *QZShowWindows::showForPath(const QString &path) const
{
    // Canonical paths let a symbolic link and its target match. A file that does not exist has an
    // empty one, and without the check below it would match any show whose file has vanished.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty())
        return nullptr;
    for (const auto &show : m_shows) {
        const QString file = show->document().fileURL();
        if (!file.isEmpty() && QFileInfo(file).canonicalFilePath() == wanted)
            return show.get();
    }
    return nullptr;
}

QZShowWindowController *QZShowWindows::showForDocument(const void *document) const
{
    // Compares addresses only, so the pointer need not lead to a living document.
    for (const auto &show : m_shows)
        if (&show->document() == document)
            return show.get();
    return nullptr;
}

QZShowWindowController *QZShowWindows::showForWindow(const QWidget *window) const
{
    if (!window)
        return nullptr;
    // A show's secondary window is a top-level window of its own, so it is traced through the show
    // it belongs to.
    if (const auto *aux = qobject_cast<const QZCueDocumentAuxWindow *>(window->window()))
        return showForDocument(&aux->show().document());
    // isAncestorOf() stops at window borders, so a dialog parented to the main window is not
    // matched here.
    for (const auto &show : m_shows)
        if (show->mainWindow() && (show->mainWindow() == window || show->mainWindow()->isAncestorOf(window)))
            return show.get();
    return nullptr;
}

bool QZShowWindows::reviewUnsavedDocuments(const std::function<bool(QZShowWindowController &)> &mayClose) const
{
    // Stops at the first refusal, leaving later shows unasked. mayClose must not add or remove
    // shows, as that would invalidate this loop's iterators.
    for (const auto &show : m_shows) {
        if (show->document().isDocumentEdited() && !mayClose(*show))
            return false;
    }
    return true;
}

QString QZShowWindows::lastDocumentPath() const
{
    return m_shows.empty() ? QString() : m_shows.back()->document().fileURL();
}

void QZShowWindows::closeAllDocuments()
{
    // Closing tears each show down; the list is emptied here, not by the closes.
    std::vector<std::unique_ptr<QZShowWindowController>> shows = std::move(m_shows);
    m_shows.clear();
    // A controller that calls remove() from here finds an empty list, so none is destroyed during
    // the loop; they go when the local vector does.
    for (auto &show : shows) {
        show->windowWillClose();
        show->mainWindow()->hide();
    }
}

QZShowWindowController *QZShowWindows::showAt(int index) const
{
    // Indexes follow the opening order and move down when an earlier show closes; one out of range
    // gives null.
    return index >= 0 && index < int(m_shows.size()) ? m_shows[index].get() : nullptr;
}

} // namespace tessaline
