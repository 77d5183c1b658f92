#pragma once

#include "document/CTNote.h"

#include <QByteArray>
#include <QImage>

namespace tessaline {

// The picture of a notes page's image: a bitmap as it is, the first page of a
// PDF rendered at dotsPerInch (through Qt's PDF module, from a temporary
// copy of the bytes). A null image when the bytes cannot be read.
// Main thread.
QImage noteImage(const QByteArray &data, CTNote::ImageKind kind, double dotsPerInch = 144.0);

} // namespace tessaline
