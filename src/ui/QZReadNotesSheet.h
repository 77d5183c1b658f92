#pragma once

#include <QDialog>

#include <memory>

class QPlainTextEdit;

namespace Ui {
class QZReadNotesSheet;
}

namespace tessaline {

// Tells what the readers changed or left out of a file as a show opened:
// every note, one a line, in a list that scrolls, however many there are.
// Window-modal on the show's window; closes itself. Main thread.
class QZReadNotesSheet : public QDialog
{
    Q_OBJECT
public:
    QZReadNotesSheet(QWidget *parent, const QString &showName, const QString &notes);
    ~QZReadNotesSheet() override;

    // Opens a sheet that deletes itself when it closes.
    static QZReadNotesSheet *openSheet(QWidget *parent, const QString &showName, const QString &notes);
    QPlainTextEdit *notesView() const;

private:
    std::unique_ptr<Ui::QZReadNotesSheet> m_ui;
};

} // namespace tessaline
