/*
 * Shows one note of a cue document at a time, as editable text or as a picture, with buttons to
 * move between notes and to add, delete, save and print them. The controller holds the current
 * note; each button changes it there and then calls updateForCurrentNote, which fills the editor
 * or the image label. Edits flow back through textChanged, and m_showing marks the times when the
 * window itself changes the text. PDF pages go to a renderer that answers through a callback, with
 * separate renderers for screen and paper.
 */
#include "ui/tables/CTNotesWindow.h"

#include "app/tables/RichTextConversion.h"
#include "document/CTNote.h"
#include "document/CTNotes.h"
#include "document/QZCueDocument.h"
#include "ui/FilePanel.h"
#include "ui/tables/NotePageRenderer.h"
#include "ui/tables/PageSetupPrinting.h"
#include "ui/tables/TablePrinting.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaline {

namespace {

// Enough for print; a printer's own resolution beyond it only costs memory.
constexpr double kPrintDotsPerInch = 300.0;
constexpr double kPointsPerInch = 72.0;
// A page is drawn at its own size, narrowed to the view's width and to a few
// views' height: a page of square metres costs no more than the view shows.
constexpr int kViewsTall = 4;
// Both drawPdfPage and eventFilter apply this minimum width. With a view 300 wide the page is
// drawn for 400, and a resize to 350 still counts as 400, so nothing is redrawn.
constexpr QSize kSmallestView(400, 300);
// Each resize restarts this wait, so dragging the window edge leads to one redraw at the end
// instead of one for each step.
constexpr std::chrono::milliseconds kResizeSettles{250};
// Paper is drawn at up to 300 dpi: many times the pixels of a screen.
constexpr std::chrono::milliseconds kPrintTimeLimit{15000};

} // namespace

CTNotesWindow::CTNotesWindow(QZCueDocument &document, QWidget *parent)
    : QWidget(parent)
    , m_controller(document)
    , m_text(new QTextEdit(this))
    , m_imageArea(new QScrollArea(this))
    , m_image(new QLabel)
    , m_pageRenderer(new NotePageRenderer(this))
    , m_printRenderer(new NotePageRenderer(this))
{
    // The label is made without a parent because the scroll area takes ownership of it here.
    m_imageArea->setWidget(m_image);
    m_imageArea->viewport()->installEventFilter(this);
    m_printRenderer->setTimeLimit(kPrintTimeLimit);
    m_resized.setSingleShot(true);
    m_resized.setInterval(kResizeSettles);
    // The note is looked up again when the timer fires, because another one may have become
    // current during the wait. A text note gives empty data and a plain picture is not a PDF, so
    // neither is drawn.
    connect(&m_resized, &QTimer::timeout, this, [this] {
        const auto note = m_controller.currentNote();
        CTNote::ImageKind kind = CTNote::ImageKind::None;
        const QByteArray data = note && note->hasImage() ? note->imgData(&kind) : QByteArray();
        if (!data.isEmpty() && NotePageRenderer::isPdf(data, kind))
            drawPdfPage(data);
    });
    // Filling the editor also emits textChanged. Without the m_showing test, displaying a note
    // would write it back, and the placeholder for an empty page would be stored as its text.
    connect(m_text, &QTextEdit::textChanged, this, [this] {
        if (!m_showing)
            m_controller.setCurrentNoteText(attributedStringFromTextDocument(*m_text->document()));
    });
    auto *buttons = new QHBoxLayout;
    const auto addButton = [&](const QString &title, auto run) {
        auto *button = new QPushButton(title, this);
        // The title doubles as the object name, by which buttonNamed and updateForCurrentNote find
        // the button. A changed title has to be changed there too.
        button->setObjectName(title);
        connect(button, &QPushButton::clicked, this, [this, run] {
            run();
            updateForCurrentNote();
        });
        buttons->addWidget(button);
    };
    addButton(QStringLiteral("Previous"), [this] { m_controller.previousNote(); });
    addButton(QStringLiteral("Next"), [this] { m_controller.nextNote(); });
    buttons->addStretch();
    addButton(QStringLiteral("Add"), [this] { m_controller.addNote(); });
    addButton(QStringLiteral("Add Image…"), [this] {
        TablePrinting::chooseOpenPath(this, QStringLiteral("Images (*.png *.jpg *.jpeg *.pdf)"),
                                      [this](const QString &path) {
                                          m_controller.addImageFromFile(path);
                                          // The refresh in the button's click handler does not
                                          // wait for a chosen file, so the callback refreshes
                                          // again once the image is added.
                                          updateForCurrentNote();
                                      });
    });
    addButton(QStringLiteral("Delete"), [this] { m_controller.deleteNote(); });
    addButton(QStringLiteral("Save…"), [this] { saveCurrentNoteWithPanel(false); });
    addButton(QStringLiteral("Print…"), [this] {
        // The dialog keeps only a bare pointer to the printer. The shared pointer captured by the
        // connection keeps the printer alive while the dialog is open, and printCurrentNote
        // receives its own copy.
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        auto *dialog = new QPrintDialog(printer.get(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::accepted, this, [this, printer] { printCurrentNote(printer); });
        dialog->open();
    });
    m_controller.setSaveRequestHandler([this](bool deleteAfter) { saveCurrentNoteWithPanel(deleteAfter); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_imageArea);
    layout->addLayout(buttons);
    m_controller.setWindowShowing(true);
    updateForCurrentNote();
}

CTNotesWindow::~CTNotesWindow()
{
    // The controller is a member, so it still exists while this body runs.
    m_controller.setWindowShowing(false);
}

QPushButton *CTNotesWindow::buttonNamed(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

void CTNotesWindow::saveCurrentNoteWithPanel(bool deleteAfter)
{
    const QString name = m_controller.fileNameForCurrentNote();
    if (name.isEmpty())
        return;
    // Takes what follows the last dot: "a.b.pdf" gives "pdf", and the panel filter becomes
    // "*.pdf".
    const QString extension = name.section(QLatin1Char('.'), -1);
    TablePrinting::chooseSavePath(this, FilePanel::pathInShowFolder(m_controller.document(), name),
                                  QStringLiteral("*.") + extension,
                                  [this, deleteAfter](const QString &path) {
                                      m_controller.saveCurrentNoteToFile(path, deleteAfter);
                                      updateForCurrentNote();
                                  });
}

// Text and plain pictures are printed before this returns, while a PDF page is printed later, from
// the renderer's callback. A caller that needs the end of the job must therefore use printed,
// which may be empty.
void CTNotesWindow::printCurrentNote(std::shared_ptr<QPrinter> printer, std::function<void()> printed)
{
    PageSetupPrinting::useOnDevice(*printer);
    const auto note = m_controller.currentNote();
    if (note && note->hasImage()) {
        CTNote::ImageKind kind = CTNote::ImageKind::None;
        const QByteArray data = note->imgData(&kind);
        // Captures the printer by value, so it outlives this function while a PDF page is still
        // being drawn.
        const auto print = [printer, printed](const QImage &picture, const QString &cannotBeShown) {
            QPainter painter(printer.get());
            const QRect page = painter.viewport();
            if (!picture.isNull()) {
                // Fits the picture to the page in either direction: 1000 x 500 on a page of 2000 x
                // 3000 becomes 2000 x 1000, placed at the top left.
                const QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRect(page.topLeft(), size), picture);
            } else if (!cannotBeShown.isEmpty()) {
                painter.drawText(page, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, cannotBeShown);
            }
            // Ending the painter finishes the print job before printed is told about it.
            painter.end();
            if (printed)
                printed();
        };
        if (!NotePageRenderer::isPdf(data, kind)) {
            print(QImage::fromData(data), QString());
            return;
        }
        // A PDF page is drawn again for the paper, at its resolution.
        const double dotsPerInch = std::min(double(printer->resolution()), kPrintDotsPerInch);
        const QSize paper = printer->pageLayout().paintRectPixels(int(dotsPerInch)).size();
        // PDF sizes are in points, so the scale is pixels per point. A 1200 dpi printer is held to
        // 300, giving 300 / 72, and a page 612 points wide comes to 2550 pixels.
        m_printRenderer->render(data, dotsPerInch / kPointsPerInch, paper, print);
        return;
    }
    m_text->document()->print(printer.get());
    if (printed)
        printed();
}

bool CTNotesWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A PDF page follows the view's width once it settles; one that cannot
    // be shown is not tried again for a new size.
    if (watched == m_imageArea->viewport() && event->type() == QEvent::Resize && m_imageArea->isVisible()
        && m_drawnForWidth > 0
        && std::max(m_imageArea->viewport()->width(), kSmallestView.width()) != m_drawnForWidth)
        m_resized.start();
    return QWidget::eventFilter(watched, event);
}

void CTNotesWindow::drawPdfPage(const QByteArray &data)
{
    const QSize view = m_imageArea->viewport()->size().expandedTo(kSmallestView);
    const double ratio = devicePixelRatioF();
    // Recorded before the drawing starts, so a resize during it is compared with the width already
    // asked for.
    m_drawnForWidth = view.width();
    // The box is in device pixels: a view of 800 x 600 at ratio 2 gives 1600 x 4800.
    const QSize box(int(view.width() * ratio), int(view.height() * ratio * kViewsTall));
    m_pageRenderer->render(data, ratio, box, [this, ratio](const QImage &picture, const QString &cannotBeShown) {
        if (picture.isNull()) {
            // Zero means that no PDF page is drawn to a width, which makes eventFilter ignore
            // resizes.
            m_drawnForWidth = 0;
            m_image->setPixmap(QPixmap());
            m_image->setWordWrap(true);
            m_image->setText(cannotBeShown);
            const int width = m_imageArea->viewport()->width();
            // The height of wrapped text depends on its width, so the label is sized to the view's
            // width explicitly.
            m_image->resize(width, m_image->heightForWidth(width));
            return;
        }
        QPixmap pixmap = QPixmap::fromImage(picture);
        // Without the ratio, a picture 1600 pixels wide at ratio 2 would take up 1600 units of the
        // layout instead of 800.
        pixmap.setDevicePixelRatio(ratio);
        m_image->setWordWrap(false);
        m_image->setPixmap(pixmap);
        m_image->adjustSize();
    });
}

void CTNotesWindow::updateForCurrentNote()
{
    const auto note = m_controller.currentNote();
    m_showing = true;
    const bool image = note && note->hasImage();
    m_text->setVisible(!image);
    m_imageArea->setVisible(image);
    // The PDF page already shown (or being drawn) is not drawn again for a
    // button that left it current.
    const auto shown = std::exchange(m_pdfNoteShown, {}).lock();
    // The exchange has already emptied m_pdfNoteShown, so it is set again only where a PDF stays
    // or becomes current. A note that no longer exists locks to null and cannot match, since image
    // requires a note.
    if (image && note == shown) {
        m_pdfNoteShown = shown;
    } else if (image) {
        // A redraw still waiting from an earlier resize would only repeat the drawing started
        // below.
        m_resized.stop();
        m_drawnForWidth = 0;
        CTNote::ImageKind kind = CTNote::ImageKind::None;
        const QByteArray data = note->imgData(&kind);
        if (NotePageRenderer::isPdf(data, kind)) {
            m_pdfNoteShown = note;
            m_image->setPixmap(QPixmap());
            m_image->setText(QStringLiteral("Drawing the PDF page\u2026"));
            m_image->adjustSize();
            drawPdfPage(data);
        } else {
            // The renderer's callback writes to this same label, so a PDF still being drawn for
            // the previous note must not arrive over this picture.
            m_pageRenderer->cancel();
            m_image->setWordWrap(false);
            m_image->setPixmap(QPixmap::fromImage(QImage::fromData(data)));
            m_image->adjustSize();
        }
        // Runs while m_showing is set, so emptying the hidden editor does not reach the controller
        // as an edit.
        m_text->clear();
    } else if (note && note->text()) {
        m_pageRenderer->cancel();
        fillTextDocument(*m_text->document(), *note->text());
    } else {
        m_pageRenderer->cancel();
        m_text->setPlainText(QStringLiteral("This page has no content."));
    }
    // With a single page there is nowhere to move to.
    const bool pages = m_controller.notes().notes().size() > 1;
    for (const QString &name : {QStringLiteral("Previous"), QStringLiteral("Next")})
        if (auto *button = findChild<QPushButton *>(name))
            button->setEnabled(pages);
    // Edits are passed to the controller again from here on; an early return added above would
    // leave typing unsaved.
    m_showing = false;
}

} // namespace tessaline
