#pragma once

#include <QTableView>

#include <functional>

namespace tessaline {

// The patch table's view: Return in a cell commits it and opens the same
// column one row lower (after the last row editing ends); a refused edit
// leaves the cell where it was, its editor closed. A right click on a row
// asks for that channel's setup.
// Main thread.
class QZPatchTableView : public QTableView
{
    Q_OBJECT
public:
    explicit QZPatchTableView(QWidget *parent = nullptr);

    void setSetupRowHandler(std::function<void(int row)> handler) { m_setupRow = std::move(handler); }
    // Told by the model's owner as the edit's value is taken or refused.
    void setLastEditRefused(bool refused) { m_lastEditRefused = refused; }

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<void(int)> m_setupRow;
    bool m_lastEditRefused = false;
};

} // namespace tessaline
