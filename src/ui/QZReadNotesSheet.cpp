/*
 * Fills a generated form with a message, advice and the notes, worded by whether the file was
 * opened or imported. openSheet makes the dialog on the heap, shows it and returns at once, so its
 * caller gets the sheet while it is still open.
 */
#include "ui/QZReadNotesSheet.h"

#include "ui_QZReadNotesSheet.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>

namespace tessaline {

QZReadNotesSheet::QZReadNotesSheet(QWidget *parent, const QString &fileName, const QString &notes, Reading reading)
    : QDialog(parent), m_ui(std::make_unique<Ui::QZReadNotesSheet>())
{
    m_ui->setupUi(this);
    const bool opened = reading == Reading::Opened;
    m_ui->message->setText(opened ? QStringLiteral("\u201c%1\u201d was changed as it was read.").arg(fileName)
                                  : QStringLiteral("Not all of \u201c%1\u201d was imported.").arg(fileName));
    m_ui->information->setText(
        opened ? QStringLiteral("The show is marked as changed: save it under another name to keep the file as it was.")
               : QStringLiteral("What the show could take is imported (Undo takes it back); the records below were "
                                "left out."));
    m_ui->notes->setPlainText(notes);
    // Without a parent there is no window to block, so the whole application is blocked instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

// Defined here because unique_ptr needs the complete form type, which the header only declares.
QZReadNotesSheet::~QZReadNotesSheet() = default;

QZReadNotesSheet *QZReadNotesSheet::openSheet(QWidget *parent, const QString &fileName, const QString &notes,
                                              Reading reading)
{
    // Shown without a nested event loop: the show and its output go on.
    auto *sheet = new QZReadNotesSheet(parent, fileName, notes, reading);
    // Closing deletes the sheet, so the returned pointer must not be used after that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

QPlainTextEdit *QZReadNotesSheet::notesView() const
{
    return m_ui->notes;
}

} // namespace tessaline
