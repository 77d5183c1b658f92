#include "ui/QZReadNotesSheet.h"

#include "ui_QZReadNotesSheet.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>

namespace tessaline {

QZReadNotesSheet::QZReadNotesSheet(QWidget *parent, const QString &showName, const QString &notes)
    : QDialog(parent), m_ui(std::make_unique<Ui::QZReadNotesSheet>())
{
    m_ui->setupUi(this);
    m_ui->message->setText(QStringLiteral("\u201c%1\u201d was changed as it was read.").arg(showName));
    m_ui->information->setText(
        QStringLiteral("The show is marked as changed: save it under another name to keep the file as it was."));
    m_ui->notes->setPlainText(notes);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

QZReadNotesSheet::~QZReadNotesSheet() = default;

QZReadNotesSheet *QZReadNotesSheet::openSheet(QWidget *parent, const QString &showName, const QString &notes)
{
    // Shown without a nested event loop: the show and its output go on.
    auto *sheet = new QZReadNotesSheet(parent, showName, notes);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

QPlainTextEdit *QZReadNotesSheet::notesView() const
{
    return m_ui->notes;
}

} // namespace tessaline
