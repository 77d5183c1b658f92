#pragma once

#include "app/QZChannelDisplayOptions.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

namespace tessaline {

class QZCueDocument;
class QZDocumentPlayback;

// A show's channel display drawn without a window, laid out for a viewport
// of the given pixel size (the picture is taller when the rows need it): for
// the web pages, which serve it as JPEG. Playback may be none. Main thread.
QImage channelDisplayImage(QZCueDocument &document, QZDocumentPlayback *playback,
                           const QZChannelDisplayOptions &options, const QSizeF &viewport);
QByteArray channelDisplayJPEG(QZCueDocument &document, QZDocumentPlayback *playback,
                              const QZChannelDisplayOptions &options, const QSizeF &viewport);

} // namespace tessaline
