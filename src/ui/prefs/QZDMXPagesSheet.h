#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QTableView;

namespace tessaline {

class QZCallbackTableModel;

// The output pages sheet: one row per page of 512 addresses with the Art-Net
// net, sub-net and universe and the sACN universe it goes out on, and whether
// each protocol sends it. Edits go straight into the shared pages table (so
// the output follows at once); an address another page already uses (or a
// value out of range) is refused by the table, the cell shows the old value
// again and the reason shows under the table. Done keeps the
// edits (and stores them in the preferences), Cancel (or Escape, or closing
// the sheet) puts the table back as it was when the sheet opened.
// Main thread.
class QZDMXPagesSheet : public QDialog
{
public:
    enum Column { Page, ArtNet, Net, Subnet, ArtUniverse, SACN, SACNUniverse, ColumnCount };

    explicit QZDMXPagesSheet(QWidget *parent);

    // Opens a sheet on the window (without waiting); Done stores the pages.
    static QZDMXPagesSheet *runOn(QWidget *window);

    QTableView *table() const { return m_table; }
    // The reason the last edit was refused (hidden when it was taken).
    QLabel *refusal() const { return m_refusal; }
    // Why the shared pages table would refuse the value in that cell; empty
    // when it would take it.
    static QString refusalOfEdit(int column, int row, const QVariant &value);
    bool edited() const { return m_edited; }
    void doneClicked();
    void cancelClicked();
    // Escape and closing the sheet cancel as the Cancel button does.
    void reject() override { cancelClicked(); }
    void resetToDefault();
    // The selected row's net and sub-net go to every page that can take them.
    void fillNetSubnet();
    // The pages' text to a file; a file of page texts back into the table
    // (a file that is not one is refused with an alert and changes nothing).
    bool exportConfiguration(const QString &path) const;
    bool importConfiguration(const QString &path);
    // Up to 12 page texts of whole numbers separated by ";", at least one of
    // them a whole page of six.
    static bool isPagesText(const QString &text);

private:
    void chooseFile(bool save);
    bool editCell(int column, int row, const QVariant &value);

    QTableView *m_table = nullptr;
    QLabel *m_refusal = nullptr;
    QZCallbackTableModel *m_model = nullptr;
    QString m_resetConfig;
    bool m_edited = false;
};

} // namespace tessaline
