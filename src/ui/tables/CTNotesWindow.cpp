#include "ui/tables/CTNotesWindow.h"

#include "app/tables/RichTextConversion.h"
#include "document/CTNote.h"
#include "document/CTNotes.h"
#include "ui/tables/PageSetupPrinting.h"
#include "ui/tables/NoteImage.h"
#include "ui/tables/TablePrinting.h"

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

} // namespace

CTNotesWindow::CTNotesWindow(QZCueDocument &document, QWidget *parent)
    : QWidget(parent)
    , m_controller(document)
    , m_text(new QTextEdit(this))
    , m_imageArea(new QScrollArea(this))
    , m_image(new QLabel)
{
    m_imageArea->setWidget(m_image);
    connect(m_text, &QTextEdit::textChanged, this, [this] {
        if (!m_showing)
            m_controller.setCurrentNoteText(attributedStringFromTextDocument(*m_text->document()));
    });
    auto *buttons = new QHBoxLayout;
    const auto addButton = [&](const QString &title, auto run) {
        auto *button = new QPushButton(title, this);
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
                                          updateForCurrentNote();
                                      });
    });
    addButton(QStringLiteral("Delete"), [this] { m_controller.deleteNote(); });
    addButton(QStringLiteral("Save…"), [this] { saveCurrentNoteWithPanel(false); });
    addButton(QStringLiteral("Print…"), [this] {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        auto *dialog = new QPrintDialog(printer.get(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::accepted, this, [this, printer] { printCurrentNote(*printer); });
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
    const QString extension = name.section(QLatin1Char('.'), -1);
    TablePrinting::chooseSavePath(this, name, QStringLiteral("*.") + extension,
                                  [this, deleteAfter](const QString &path) {
                                      m_controller.saveCurrentNoteToFile(path, deleteAfter);
                                      updateForCurrentNote();
                                  });
}

void CTNotesWindow::printCurrentNote(QPrinter &printer) const
{
    PageSetupPrinting::useOnDevice(printer);
    const auto note = m_controller.currentNote();
    if (note && note->hasImage()) {
        // A PDF page is rendered again for the paper, at its resolution.
        CTNote::ImageKind kind = CTNote::ImageKind::None;
        const QByteArray data = note->imgData(&kind);
        const QImage picture = noteImage(data, kind, std::min(double(printer.resolution()), kPrintDotsPerInch));
        QPainter painter(&printer);
        if (!picture.isNull()) {
            const QRect page = painter.viewport();
            const QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRect(page.topLeft(), size), picture);
        }
        return;
    }
    m_text->document()->print(&printer);
}

void CTNotesWindow::updateForCurrentNote()
{
    const auto note = m_controller.currentNote();
    m_showing = true;
    const bool image = note && note->hasImage();
    m_text->setVisible(!image);
    m_imageArea->setVisible(image);
    if (image) {
        CTNote::ImageKind kind = CTNote::ImageKind::None;
        const QByteArray data = note->imgData(&kind);
        m_image->setPixmap(QPixmap::fromImage(noteImage(data, kind)));
        m_image->adjustSize();
        m_text->clear();
    } else if (note && note->text()) {
        fillTextDocument(*m_text->document(), *note->text());
    } else {
        m_text->setPlainText(QStringLiteral("This page has no content."));
    }
    // With a single page there is nowhere to move to.
    const bool pages = m_controller.notes().notes().size() > 1;
    for (const QString &name : {QStringLiteral("Previous"), QStringLiteral("Next")})
        if (auto *button = findChild<QPushButton *>(name))
            button->setEnabled(pages);
    m_showing = false;
}

} // namespace tessaline
