/*
 * Works out the scene buttons' rectangles from the scene count and the area's size alone, filling
 * the left column downward before the right one.
 */
#include "app/playback/SceneButtonLayout.h"

#include <cmath>

namespace tessaline {

QList<QRectF> sceneButtonFrames(qsizetype sceneCount, const QSizeF &area)
{
    constexpr double kRowHeight = 40;
    constexpr double kButtonHeight = 25;
    constexpr double kTopMargin = 30;
    const double w = area.width(), h = area.height();
    const bool twoColumns = sceneCount >= 6;
    double rows = twoColumns ? std::ceil(double(sceneCount) / 2) : double(sceneCount);
    const double column = twoColumns ? w / 3 : w / 2;
    const double buttonWidth = twoColumns ? 150 : 200;
    const double gap = twoColumns ? 20 : 0;
    const double top = h - kTopMargin;
    // Whole rows only: six scenes in a 600 by 300 area want 3 rows and 270 / 40 allows 6, so 3
    // stay. The first button is then at x 96, y 45, and the fourth opens the right column at x
    // 336, y 45. An area under 70 high yields no frames.
    rows = std::floor(std::min(rows, top / kRowHeight));
    QList<QRectF> frames;
    if (rows < 1)
        return frames;
    // Laid out from the bottom-left origin the scenes area is measured in,
    // then turned over for the widget.
    double x = column - buttonWidth / 2 - gap - 9;
    double y = top;
    for (qsizetype i = 1; i <= sceneCount && i <= 2 * qsizetype(rows); ++i) {
        y -= kRowHeight;
        frames.append(QRectF(x, h - y - kButtonHeight, buttonWidth, kButtonHeight));
        if (i == qsizetype(rows)) {
            y = top;
            x += column + 2 * gap;
        }
    }
    return frames;
}

} // namespace tessaline
