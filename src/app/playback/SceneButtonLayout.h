#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

namespace tessaline {

// Where the live window's scene buttons go in a scenes area of a size: one
// column of wide buttons for up to five scenes, two columns of narrower ones
// from six on, as many rows as fit; scenes beyond two full columns get no
// button. Frames are in the area's coordinates, origin top left, in scene order.
QList<QRectF> sceneButtonFrames(qsizetype sceneCount, const QSizeF &area);

} // namespace tessaline
