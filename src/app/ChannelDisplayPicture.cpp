/*
 * Draws a channel display into a picture by setting up a temporary display object for each call,
 * laying it out and rendering it.
 */
#include "app/ChannelDisplayPicture.h"

#include "app/QZChannelDisplay.h"

namespace tessaline {

namespace {

QZChannelDisplay laidOut(QZCueDocument &document, QZDocumentPlayback *playback, const QZChannelDisplayOptions &options,
                         const QSizeF &viewport)
{
    QZChannelDisplay display(document, playback);
    // The options go in before the layout, which reads the zoom and the layout flags from them;
    // rendering then needs the boxes the layout made.
    display.setOptions(options);
    display.createChannelBoxesForViewport(viewport);
    return display;
}

} // namespace

QImage channelDisplayImage(QZCueDocument &document, QZDocumentPlayback *playback,
                           const QZChannelDisplayOptions &options, const QSizeF &viewport)
{
    return laidOut(document, playback, options, viewport).renderImage();
}

QByteArray channelDisplayJPEG(QZCueDocument &document, QZDocumentPlayback *playback,
                              const QZChannelDisplayOptions &options, const QSizeF &viewport)
{
    return laidOut(document, playback, options, viewport).webDisplayData();
}

} // namespace tessaline
