/*
 * Shows a controller's cue list as a table, with optional row outlines and a fade bar painted over
 * the cells. Selections made in the view are passed to the controller with the modifiers of the
 * last mouse press. Selections the controller asks for arrive as notifications and are made under
 * m_selectingCue, so that they are not reported back to it. Row heights depend on text and column
 * widths, so they are worked out again whenever the model or a column changes.
 */
#include "ui/tables/QZCueListTableView.h"

#include "app/tables/QZCueListTableModel.h"
#include "app/tables/QZCueListWindowController.h"
#include "foundation/CTAppearance.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "ui/tables/QZCueSheetTextDelegate.h"
#include "ui/tables/TableEditActions.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessaline {

using Controller = QZCueListWindowController;

QZCueListTableView::QZCueListTableView(QZCueListWindowController &controller, QWidget *parent)
    : QTableView(parent)
    , m_controller(controller)
    , m_model(new QZCueListTableModel(controller, this))
    , m_textDelegate(new QZCueSheetTextDelegate(controller, this))
{
    setModel(m_model);
    setItemDelegateForColumn(Controller::WhenColumn, m_textDelegate);
    setItemDelegateForColumn(Controller::WhatColumn, m_textDelegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    verticalHeader()->hide();
    // Rows cannot be dragged to another height; applyRowHeights decides it.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
    // Set before sectionResized is connected, so that applying the stored widths does not write
    // them back to the controller.
    for (Controller::Column c : {Controller::NumberColumn, Controller::WhenColumn, Controller::WhatColumn})
        setColumnWidth(c, int(m_controller.columnWidth(c)));
    m_controller.reload();
    // The modelReset connection is made below, so the first heights are applied by hand.
    applyRowHeights();
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { applyRowHeights(); });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { applyRowHeights(); });
    // A new width wraps the text differently. The controller learns the width before it is asked
    // for heights.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        m_controller.setColumnWidth(Controller::Column(column), width);
        applyRowHeights();
    });
    // This has to follow setModel, which gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_selectingCue)
            m_controller.selectionDidChange(selectedRowNumbers(), m_mouseModifiers & Qt::ShiftModifier,
                                            m_mouseModifiers & Qt::AltModifier);
    });
    CTNotificationCenter &center = CTNotificationCenter::defaultCenter();
    center.addObserver(this, QLatin1String(Controller::kSelectRowNotification), &m_controller,
                       [this](const CTNotification &n) {
                           selectCueAtIndex(n.userInfo.value(QStringLiteral("row")).toLongLong());
                       });
    center.addObserver(this, QLatin1String(Controller::kFadePercentageNotification), &m_controller,
                       [this](const CTNotification &) { viewport()->update(); });
    TableEditActions::install(*this, m_controller);
}

QZCueListTableView::~QZCueListTableView()
{
    // The observers' callbacks capture this view, so they must not outlive it.
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

QList<qsizetype> QZCueListTableView::selectedRowNumbers() const
{
    return TableEditActions::selectedRows(*this);
}

void QZCueListTableView::applyRowHeights()
{
    // The controller's heights are the printed ones; on screen a text in a
    // larger font of its own (the "when" text's lines down to "Go:") needs more.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // Rounded up so that no part of a line is cut: 30.2 gives 31, and a text that needs 44
        // when painted then raises the row to 44.
        int height = int(std::ceil(m_controller.heightOfRow(row)));
        for (Controller::Column c : {Controller::WhenColumn, Controller::WhatColumn})
            height = std::max(height, m_textDelegate->paintedTextHeight(row, c, columnWidth(c)));
        setRowHeight(row, height);
    }
}

void QZCueListTableView::setCueFadePercentage(double fraction)
{
    m_controller.setCueFadePercentage(fraction);
}

void QZCueListTableView::selectCueAtIndex(qsizetype row)
{
    // A row the model does not have leaves the selection as it is.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // selectionChanged is emitted while the row is being selected, so the flag must be up around
    // the call for the handler to skip it.
    m_selectingCue = true;
    TableEditActions::selectRowKeepingColumn(*this, int(row));
    scrollTo(m_model->index(int(row), 0), QAbstractItemView::PositionAtCenter);
    m_selectingCue = false;
}

void QZCueListTableView::mousePressEvent(QMouseEvent *event)
{
    // Kept before the base class handles the press, because that changes the selection and the
    // selectionChanged handler reads these.
    m_mouseModifiers = event->modifiers();
    // While a cue runs only a Control-click changes the selection.
    if (m_controller.liveCueIsRunning() && !(event->modifiers() & Qt::ControlModifier))
        return;
    QTableView::mousePressEvent(event);
}

void QZCueListTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The number column, or Control or Alt on any column, hands the double click to the
    // controller; a plain one elsewhere edits the cell. The base handler is not called.
    if (index.column() == Controller::NumberColumn || modifiers & (Qt::ControlModifier | Qt::AltModifier))
        m_controller.doDoubleClickForRow(index.row(), modifiers & Qt::ControlModifier, modifiers & Qt::AltModifier);
    else
        edit(index);
}

void QZCueListTableView::paintEvent(QPaintEvent *event)
{
    // The cells are painted first, so that the outlines and the bar lie on top of them.
    QTableView::paintEvent(event);
    int width = 0;
    for (int c = 0; c < m_model->columnCount(); ++c)
        width += columnWidth(c);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // Row borders, as the printed sheet draws them: each row outlined in
    // the text colour of the appearance, faintly.
    if (CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(Controller::kBorderModeKey))
        && m_model->rowCount() > 0) {
        const bool dark = CTAppearance::appearanceIsDark(palette());
        painter.setPen(QPen(dark ? QColor(255, 255, 255, 90) : QColor(0, 0, 0, 90), 0.5));
        // rowAt gives -1 where there is no row. At the top that becomes row 0, and at the bottom,
        // when the table ends above the painted area, the last row.
        const int first = std::max(0, rowAt(event->rect().top()));
        const int bottom = rowAt(event->rect().bottom());
        const int last = bottom < 0 ? m_model->rowCount() - 1 : bottom;
        // Each outline is drawn half a pixel inside its row, so neighbouring rows do not share an
        // edge.
        for (int row = first; row <= last; ++row)
            if (!isRowHidden(row))
                painter.drawRoundedRect(QRectF(columnViewportPosition(0), rowViewportPosition(row), width,
                                               rowHeight(row))
                                            .adjusted(0.5, 0.5, -0.5, -0.5),
                                        6, 6);
    }
    // The bar covers this share of the first selected row: with columns 800 pixels wide in all,
    // 0.25 paints 200. Zero or no selection paints none, and more than 1 counts as 1.
    const double fraction = m_controller.cueFadePercentage();
    const QList<qsizetype> rows = selectedRowNumbers();
    if (fraction > 0 && !rows.isEmpty()) {
        const int row = int(rows.first());
        const QRectF bar(columnViewportPosition(0), rowViewportPosition(row), width * std::min(fraction, 1.0),
                         rowHeight(row));
        QPainterPath path;
        path.addRoundedRect(bar, 6, 6);
        // Half transparent, so the row's text stays readable beneath it.
        painter.fillPath(path, QColor::fromRgbF(0, 0.8f, 0, 0.5f));
    }
}

} // namespace tessaline
