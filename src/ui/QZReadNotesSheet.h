#pragma once

#include <QDialog>

#include <memory>

class QPlainTextEdit;

namespace Ui {
class QZReadNotesSheet;
}

namespace tessaline {

// Tells what the readers changed or left out of a file as a show opened (or
// as a file was imported into it, which leaves the show's file as it was):
// every note, one a line, in a list that scrolls, however many there are.
// Window-modal on the show's window; closes itself. Main thread.
class QZReadNotesSheet : public QDialog
{
    Q_OBJECT
public:
    enum class Reading { Opened, Imported };
    QZReadNotesSheet(QWidget *parent, const QString &fileName, const QString &notes, Reading reading = Reading::Opened);
    ~QZReadNotesSheet() override;

    // Opens a sheet that deletes itself when it closes.
    static QZReadNotesSheet *openSheet(QWidget *parent, const QString &fileName, const QString &notes,
                                       Reading reading = Reading::Opened);
    QPlainTextEdit *notesView() const;

private:
    std::unique_ptr<Ui::QZReadNotesSheet> m_ui;
};

} // namespace tessaline
