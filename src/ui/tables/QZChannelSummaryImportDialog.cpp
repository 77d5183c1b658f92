#include "ui/tables/QZChannelSummaryImportDialog.h"

#include "app/tables/QZChannelSummaryImportSheet.h"
#include "ui/tables/QZOptionSheetDialog.h"

namespace tessaline {

QZOptionSheetDialog *QZChannelSummaryImportDialog::open(QWidget *window, std::shared_ptr<QZChannelSummaryImportSheet> sheet)
{
    auto *dialog = new QZOptionSheetDialog(sheet->options(), QLatin1String(kTitle), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog shares the sheet, so the summary lives as long as the question.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [sheet](int result) { sheet->end(result == QDialog::Accepted ? 1 : -1); });
    QObject::connect(dialog, &QObject::destroyed, [sheet] { sheet->end(-1); });
    dialog->open();
    return dialog;
}

} // namespace tessaline
