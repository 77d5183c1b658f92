#pragma once

#include "app/QZPageSetup.h"

#include <QDialog>

#include <memory>

namespace Ui {
class QZPageLayoutDialog;
}

namespace tessaline {

// The page-layout dialog: paper, orientation and margins (points) of a page
// set-up. It works without a printer (printing to PDF), where the platform's
// own page dialog refuses to run. Main thread.
class QZPageLayoutDialog : public QDialog
{
public:
    explicit QZPageLayoutDialog(const QZPageSetup &setup, QWidget *parent = nullptr);
    ~QZPageLayoutDialog() override;

    // The page set-up as chosen. A new paper keeps the distances the printer
    // could not reach at each edge.
    QZPageSetup pageSetup() const;

private:
    QZPageSetup m_original;
    std::unique_ptr<Ui::QZPageLayoutDialog> m_ui;
};

} // namespace tessaline
