#pragma once

#include <QDialog>

#include <functional>
#include <map>

class QFormLayout;
class QWidget;

namespace tessaline {

class OptionSheet;

// An option sheet as a window-modal dialog: a check box or field per
// control, each change written to its key at once, shown and enabled as the
// sheet's rules say after every change. OK answers 1, Cancel -1.
// The sheet is not owned. Main thread.
class QZOptionSheetDialog : public QDialog
{
    Q_OBJECT
public:
    QZOptionSheetDialog(OptionSheet &sheet, const QString &title, QWidget *parent = nullptr);

    // Opens as a sheet on the parent; done gets 1 (OK) or -1 (Cancel).
    void openWithCallback(std::function<void(int)> done);
    QWidget *controlForKey(const QString &key) const;
    // The controls take the preferences' values and the sheet's rules again.
    void refresh();

private:
    void finishWith(int code);

    OptionSheet &m_sheet;
    QFormLayout *m_form;
    std::map<QString, QWidget *> m_controls;
    std::function<void(int)> m_done;
};

} // namespace tessaline
