/*
 * Sends a sheet to a printer or a PDF file, and asks for file names through the shared file panel.
 * The dialog and panel paths finish in callbacks, so these hold their own copies of what they
 * need.
 */
#include "ui/tables/TablePrinting.h"

#include "app/tables/PrintableSheet.h"
#include "ui/tables/PageSetupPrinting.h"
#include "ui/FilePanel.h"

#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace tessaline::TablePrinting {

void printWithDialog(const PrintableSheet &sheet, QWidget *parent)
{
    // open() returns at once, so the printer is shared with the accepted handler, which keeps it
    // alive until the dialog is deleted on closing. The sheet is copied for the same reason: the
    // caller's may be a temporary.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    PageSetupPrinting::prepareDevice(*printer);
    auto *dialog = new QPrintDialog(printer.get(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, dialog, [printer, sheet] { sheet.print(*printer); });
    dialog->open();
}

int savePDF(const PrintableSheet &sheet, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    PageSetupPrinting::prepareDevice(printer);
    return sheet.print(printer);
}

void chooseSavePath(QWidget *parent, const QString &proposedName, const QString &filter,
                    const std::function<void(const QString &)> &save)
{
    FilePanel::run(parent, {.title = QStringLiteral("Save"), .path = proposedName, .filter = filter, .save = true}, save);
}

void chooseOpenPath(QWidget *parent, const QString &filter, const std::function<void(const QString &)> &open)
{
    FilePanel::run(parent, {.title = QStringLiteral("Open"), .path = QString(), .filter = filter}, open);
}

void savePDFWithPanel(const PrintableSheet &sheet, QWidget *parent, const QString &proposedName)
{
    // The sheet is captured by value because the path may be chosen after this function has
    // returned.
    chooseSavePath(parent, proposedName, QStringLiteral("PDF (*.pdf)"),
                   [sheet](const QString &path) { savePDF(sheet, path); });
}

} // namespace tessaline::TablePrinting
