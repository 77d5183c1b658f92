#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace tessaline {

class QZCallbackTableModel;
class QZFlowLayout;
class QZShowWindowController;
class TessalineSetupWindowController;

// The console setup window of one show: a list of pages (titles, options,
// channels and user subindices, display, translations, output profiles,
// MIDI and OSC actions, OSC destinations, faders) whose fields call the
// show's own operations through the setup controller, so each change can be
// undone (Ctrl+Z in this window undoes the show's last edit). "Detect" learns
// the next MIDI or OSC message; "Add" then makes a row from it. The window
// belongs to the show's main window and closes with it.
// Main thread.
class TessalineSetupWindow : public QWidget
{
public:
    enum Page { Info, Options, Channels, Display, Translations, Profiles, MIDI, OSC, OSCOut, Faders, PageCount };

    static const QStringList &pageTitles();

    TessalineSetupWindow(QZShowWindowController &show, QWidget *parent);
    ~TessalineSetupWindow() override;

    // The show's window, made on first use, shown and brought forward.
    static TessalineSetupWindow &showForShow(QZShowWindowController &show);
    // Closes the show's window when it is made (a revert closes it).
    static void closeForShow(QZShowWindowController &show);
    // "Console Setup…" in a show's menu.
    static void addMenuItem(QMenu &menu, QZShowWindowController &show);

    TessalineSetupWindowController &controller() const { return *m_controller; }
    void selectPage(int page);
    // Every field and table shows the show's values again.
    void updateSetupDisplay();

    QLineEdit *fieldNamed(const QString &objectName) const;
    QPushButton *buttonNamed(const QString &objectName) const;
    QTableView *tableNamed(const QString &objectName) const;
    QCheckBox *checkBoxNamed(const QString &objectName) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QFormLayout *addPage(const QString &title);
    QLineEdit *addField(QFormLayout *page, const QString &name, const QString &title,
                        std::function<void(const QString &)> action);
    QPushButton *addButton(QFormLayout *page, const QString &name, const QString &title, std::function<void()> action);
    // Runs a control's change as one undo step named by the control's title.
    void asNamedStep(const QString &title, const std::function<void()> &change);
    QTableView *addTable(QFormLayout *page, const QString &name, QZCallbackTableModel *model);
    void buildPages();
    void buildChannelsPage(QFormLayout *page);
    // The command cell's combo box and the dragging of rows into order.
    void makeActionTable(QTableView *view, const QStringList &commands, const QString &dragType,
                         std::function<bool(int, int)> move);
    // The learning row of an action table: the field the next received
    // message's text lands in, and the button that starts and stops learning.
    struct Detection
    {
        void (TessalineSetupWindowController::*setText)(const QString &);
        void (TessalineSetupWindowController::*toggle)();
        const QString &(TessalineSetupWindowController::*text)() const;
        bool (TessalineSetupWindowController::*isDetecting)() const;
    };
    void addDetectRow(QFormLayout *page, const QString &kind, const QString &label, const Detection &detection);
    void buildMIDIPage(QFormLayout *page);
    void buildOSCPage(QFormLayout *page);
    void buildOSCOutPage(QFormLayout *page);
    void buildFadersPage(QFormLayout *page);
    QCheckBox *addCheckBox(QFormLayout *page, const QString &name, const QString &title,
                           std::function<void(bool)> action);
    // Import and export buttons for one table; export is offered only when
    // canExport (none: always) says there is something to write.
    void addFileButtons(QFormLayout *page, const QString &name, const QString &title, const QString &fileType,
                        std::function<bool(const QString &)> importFile, std::function<bool(const QString &)> exportFile,
                        std::function<bool()> canExport = {});
    // An open or save panel on this window, starting in the setup files' folder.
    void chooseFile(const QString &title, const QString &fileType, bool save, std::function<void(const QString &)> chosen);
    int selectedRow(const QString &table) const;

    QZShowWindowController &m_show;
    std::unique_ptr<TessalineSetupWindowController> m_controller;
    QListWidget *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    std::vector<std::function<void()>> m_refreshers;
    std::vector<QZCallbackTableModel *> m_models;
    QList<QZFlowLayout *> m_buttonRows;
};

} // namespace tessaline
