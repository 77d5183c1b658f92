#pragma once

#include <QWidget>

namespace tessaline {

// A plain backdrop that fills itself with dark grey (the empty channel area,
// panes behind controls). Main thread.
class QZDarkView : public QWidget
{
    Q_OBJECT
public:
    explicit QZDarkView(QWidget *parent = nullptr);
    static QColor backdropColor();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessaline
