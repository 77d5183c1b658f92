#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tessaline {

class PrintableSheet;

// Prints a sheet through the print dialog, or saves it as a PDF file.
namespace TablePrinting {

// A window-modal print dialog on the parent; prints when accepted.
void printWithDialog(const PrintableSheet &sheet, QWidget *parent);
// Answers the sheets written (0 when the file could not be written).
int savePDF(const PrintableSheet &sheet, const QString &path);
// Asks for a file name (a window-modal panel), then hands it to save.
void chooseSavePath(QWidget *parent, const QString &proposedName, const QString &filter,
                    const std::function<void(const QString &)> &save);
// Asks for a file to read (a window-modal panel), then hands it to open.
void chooseOpenPath(QWidget *parent, const QString &filter, const std::function<void(const QString &)> &open);
// Asks for a file name, then saves the PDF there.
void savePDFWithPanel(const PrintableSheet &sheet, QWidget *parent, const QString &proposedName);

} // namespace TablePrinting

} // namespace tessaline
