#pragma once

#include "app/inspector/QZInspectorListTab.h"
#include "app/tables/PrintableSheet.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QTableView;

namespace tessaline {

// A list of the show (cue list, groups, subs) shown in an inspector tab: the
// list window's own table view, and what the Edit menu, the export and the
// printing do with it, bound to the list's controller.
// The view belongs to the tab (Qt parent); the controller outlives both.
// Main thread.
class QZInspectorTableTab : public QZInspectorListTab
{
public:
    struct Operations
    {
        std::function<void(const QList<qsizetype> &)> deleteRows;
        std::function<void(const QList<qsizetype> &)> cutRows;
        std::function<void(const QList<qsizetype> &)> copyRows;
        std::function<bool()> canPaste;
        std::function<void()> paste;
        std::function<bool(const QString &path)> exportCSV;
        std::function<PrintableSheet()> printableSheet;
        // The controller reads the show again.
        std::function<void()> reload;
    };

    QZInspectorTableTab(QTableView &view, Operations operations, QString exportName);

    QTableView *view() const { return m_view; }
    QList<qsizetype> selectedRows() const;
    PrintableSheet printableSheet() const { return m_ops.printableSheet(); }
    void reload() const;

    bool canCutCopy() const override { return !selectedRows().isEmpty(); }
    void deleteCue() override;
    void cut() override;
    void copy() override;
    bool canPaste() const override { return m_ops.canPaste(); }
    void paste() override { m_ops.paste(); }
    // Asks for a file (a window-modal panel), then writes the table as CSV.
    void exportChannelData() override;

private:
    QPointer<QTableView> m_view;
    Operations m_ops;
    QString m_exportName;
};

} // namespace tessaline
