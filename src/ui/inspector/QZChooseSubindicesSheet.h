#pragma once

#include <QDialog>
#include <QList>

#include <optional>

namespace tessaline {

class QZSubindexChoice;

// The panel that lets the operator pick parameters from those offered, with
// quick buttons for all, none, position, colour and beam. Run modally; the
// answer is the checked parameters, or none when cancelled. Main thread.
class QZChooseSubindicesSheet : public QDialog
{
    Q_OBJECT
public:
    QZChooseSubindicesSheet(const QList<qint64> &offered, QWidget *parent = nullptr);

    QZSubindexChoice &choice() const { return *m_choice; }
    // Runs the panel and answers the choice (nullopt: cancelled).
    static std::optional<QList<qint64>> runModalChooseSubindicesFromForWindow(const QList<qint64> &offered,
                                                                              QWidget *window);

private:
    QZSubindexChoice *m_choice;
};

} // namespace tessaline
