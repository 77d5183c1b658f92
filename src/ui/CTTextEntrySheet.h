#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;

namespace Ui {
class CTTextEntrySheet;
}

namespace tessaline {

// The one-line text entry sheet: a message, a detail text and an input field
// with OK and Cancel. Main thread.
class CTTextEntrySheet : public QDialog
{
    Q_OBJECT
public:
    explicit CTTextEntrySheet(QWidget *parent = nullptr);
    ~CTTextEntrySheet() override;

    void setTexts(const QString &message, const QString &detail, const QString &input);
    QString input() const;
    QLineEdit *inputField() const;

private:
    std::unique_ptr<Ui::CTTextEntrySheet> m_ui;
};

// Runs a text entry sheet on a window (window-modal), or on its own
// (application-modal) without one, and hands the entered text to the
// callback when the user presses OK; Cancel calls nothing. The sheet deletes
// itself when it ends. Main thread.
class CTTextEntrySheetManager
{
public:
    static CTTextEntrySheet *runTextEntrySheetWithWindow(QWidget *window, std::function<void(const QString &)> onOK,
                                                         const QString &message, const QString &detail,
                                                         const QString &defaultInput);
};

} // namespace tessaline
