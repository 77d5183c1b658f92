/*
 * Fills and runs a small dialog whose widgets come from a generated form. The manager creates the
 * sheet, opens it without blocking and reads the input back when the dialog finishes.
 */
#include "ui/CTTextEntrySheet.h"

#include "ui_CTTextEntrySheet.h"

#include <QLineEdit>

namespace tessaline {

CTTextEntrySheet::CTTextEntrySheet(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CTTextEntrySheet>())
{
    m_ui->setupUi(this);
}

// Defined here because the unique_ptr needs the complete form class, which the header only
// declares.
CTTextEntrySheet::~CTTextEntrySheet() = default;

void CTTextEntrySheet::setTexts(const QString &message, const QString &detail, const QString &input)
{
    m_ui->msgfield->setText(message);
    m_ui->detailfield->setText(detail);
    m_ui->detailfield->setVisible(!detail.isEmpty());
    m_ui->infield->setText(input);
    // Selected, so that typing replaces the proposed text.
    m_ui->infield->selectAll();
}

QString CTTextEntrySheet::input() const
{
    return m_ui->infield->text();
}

QLineEdit *CTTextEntrySheet::inputField() const
{
    return m_ui->infield;
}

CTTextEntrySheet *CTTextEntrySheetManager::runTextEntrySheetWithWindow(QWidget *window,
                                                                      std::function<void(const QString &)> onOK,
                                                                      const QString &message, const QString &detail,
                                                                      const QString &defaultInput)
{
    auto *sheet = new CTTextEntrySheet(window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->setTexts(message, detail, defaultInput);
    // The sheet is deleted after finished has been delivered, so its field can still be read here.
    // An empty callback is allowed.
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet, onOK = std::move(onOK)](int result) {
        if (result == QDialog::Accepted && onOK)
            onOK(sheet->input());
    });
    sheet->open();
    // The pointer is good only until the sheet closes.
    return sheet;
}

} // namespace tessaline
