#pragma once

#include "app/tables/QZShowImportExport.h"

#include <QObject>

class QMenu;
class QMenuBar;
class QWidget;

namespace tessaline {

class QZCueDocument;

// The import, export and merge commands of a show window: File menu items
// (and ASCII copy and paste in the Edit menu) that ask for the file in a
// window-modal file panel and then open the option sheet as a window-modal
// dialog before the operation runs. Lives as a child of the show's window;
// the document is not owned. Main thread.
class QZImportExportMenu : public QObject, private QZShowImportExport::Panels
{
    Q_OBJECT
public:
    QZImportExportMenu(QZCueDocument &document, QWidget &window);

    // Adds the items to the bar's File and Edit menus (made when missing).
    void addMenuItems(QMenuBar &bar);
    QZShowImportExport &commands() { return m_commands; }
    // The bar's menu with the title (without "&"), made at the end when missing.
    static QMenu &menuNamed(QMenuBar &bar, const QString &title, bool first = false);

private:
    void chooseOpenPath(const QString &title, const QString &message, const QStringList &types,
                        std::function<void(const QString &)> chosen) override;
    void chooseSavePath(const QString &proposedName, const QStringList &types,
                        std::function<void(const QString &)> chosen) override;
    void runOptionSheet(std::shared_ptr<OptionSheet> sheet, const QString &title,
                        std::function<void(int)> done) override;
    void showReadNotes(const QString &fileName, const QString &notes) override;

    QZCueDocument &m_doc;
    QWidget &m_window;
    QZShowImportExport m_commands;
};

} // namespace tessaline
