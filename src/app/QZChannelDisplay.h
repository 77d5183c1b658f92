#pragma once

#include "app/QZChannelDisplayOptions.h"
#include "document/QZChannelBox.h"
#include "document/QZChannelBoxContext.h"
#include "document/QZLabelTextAttributes.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QStaticText>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace tessaline {

class QZCue;
class QZCueDocument;
class QZDisplayConfig;
class QZDocumentPlayback;

// The channel display without widgets: lays the channel boxes out for a
// viewport, answers which box lies under a point, and draws the boxes with
// QPainter on any paint device, so the window, printing and the web picture
// share one drawing. Box frames are in unzoomed display units with y growing
// upwards; widget coordinates are pixels with y growing downwards.
// Each box has an upper part (number, colour bar) and a lower part (level,
// next-cue level or preset), repainted apart; fonts, metrics, box rectangles
// and laid-out texts are kept between paints.
// Holds the document and playback unretained (playback may be none).
// Threads: main thread. The box looks are read under the document's
// live-state lock, which the output pass holds while it rewrites the sub
// buffers the looks read.
class QZChannelDisplay
{
public:
    // The parts of a box, as bits.
    static constexpr quint8 kUpperPart = 1;
    static constexpr quint8 kLowerPart = 2;

    explicit QZChannelDisplay(QZCueDocument &document, QZDocumentPlayback *playback = nullptr);

    QZCueDocument &cueSource() const { return m_doc; }
    QZDocumentPlayback *playback() const { return m_playback; }
    void setPlayback(QZDocumentPlayback *playback) { m_playback = playback; }
    const QZChannelDisplayOptions &options() const { return m_options; }
    void setOptions(const QZChannelDisplayOptions &options);
    double zoom() const { return m_options.zoom; }
    void setZoom(double zoom);

    // Marks the boxes for a new layout; the next refresh lays them out.
    void findFrameSize() { m_channelBoxesNeedUpdate = true; }
    // The layout is out of date when asked for, or when the show's channel
    // count changed since it was made (an import that adds channels).
    bool channelBoxesNeedUpdate() const;
    // Lays the boxes out for a viewport of the given pixel size; answers the
    // display's own pixel size (at least the viewport's, taller when the rows
    // need it).
    QSizeF createChannelBoxesForViewport(const QSizeF &viewport);
    // The same with the configuration's options and stored layout; a custom
    // layout recorded or dropped here is kept in the configuration.
    QSizeF createChannelBoxesForDisplayConfiguration(QZDisplayConfig &config, const QSizeF &viewport);
    QSizeF frameSize() const { return m_frameSize; }
    const std::vector<QZChannelBox> &channelBoxes() const { return m_channelBoxes; }
    void setChannelBoxes(std::vector<QZChannelBox> boxes)
    {
        m_channelBoxes = std::move(boxes);
        m_boxRects.clear();
    }
    // The stored custom layout (shown while the custom layout flag is on) and
    // its unzoomed height.
    const std::vector<QZChannelBox> &storedChannelBoxes() const { return m_storedBoxes; }
    double storedChannelBoxesHeight() const { return m_storedHeight; }
    void setStoredChannelBoxes(std::vector<QZChannelBox> boxes, double height);

    // Hit testing in widget pixels.
    const QZChannelBox *channelBoxForPoint(const QPointF &pixel) const;
    // Only a box whose channel the show still has.
    const QZChannelBox *validChannelBoxForPoint(const QPointF &pixel) const;
    QRect widgetRectForBox(const QZChannelBox &box) const;
    // The widget rectangle of one part (or both) of the box at an index.
    QRect widgetRectForBoxPart(size_t index, quint8 parts) const;

    QString displayStringForLevel(double level) const;
    // Live mode with the live cue running.
    bool displayAsLive() const;
    QZChannelBoxContext channelBoxContext() const;
    // Every box's appearance in list order, for one context.
    std::vector<QZChannelBoxAppearance> appearances(const QZChannelBoxContext &context) const;
    // The same into a list that keeps its storage between refreshes.
    void appearancesInto(const QZChannelBoxContext &context, std::vector<QZChannelBoxAppearance> &looks) const;

    // Draws the background and the boxes that meet the clip (widget pixels;
    // an empty clip draws them all). Draws the appearances given, or works
    // them out when they are empty.
    void draw(QPainter &painter, const QRectF &clip = QRectF(),
              const std::vector<QZChannelBoxAppearance> &looks = {}) const;
    // Draws what lies in a region of the widget (the painter clipped to it):
    // the background there and each box part that meets it, with the looks
    // given (one per box). drawnParts gets, per box, the parts drawn.
    void drawRegion(QPainter &painter, const QRegion &region, const std::vector<QZChannelBoxAppearance> &looks,
                    std::vector<quint8> &drawnParts) const;
    // The label under a point (widget pixels) of the current configuration's
    // annotations: its command (isCommand set) or its text; the first label
    // in list order wins.
    std::optional<QString> annotationTextAtPixel(const QPointF &pixel, bool &isCommand) const;

    // The display as a picture of its frame size, and as JPEG for the web pages.
    // For paper the display's background is left out (transparent): the
    // page shows its own.
    enum class Backdrop { Display, None };
    QImage renderImage(Backdrop backdrop = Backdrop::Display) const;
    // An entry of the current list on paper: its own levels against the
    // entry before it, as the display shows it outside live mode, whatever
    // entry is current and whether the show is live. The current entry is
    // left as it is.
    QImage renderPageImage(const std::shared_ptr<QZCue> &entry) const;
    QByteArray webDisplayData() const;

    // The colour of an attribute index (the text attribute table); invalid
    // for an index the table does not have.
    QColor colorForAttributes(int index) const;
    const QFont &fontForAttributes(int index) const;

private:
    double boundsHeight() const { return m_frameSize.height() / m_options.zoom; }
    void layoutAutomatically(double width, double height, double z);
    // Whether a channel's whole number fits a box of a width (display units).
    bool numberFitsBox(qint64 channel, double width) const;
    // The labels and lines of the current configuration, over the boxes.
    void drawAnnotations(QPainter &painter) const;
    QZLabelTextAttributes annotationAttributes() const;
    void drawBox(QPainter &painter, size_t index, const QZChannelBoxAppearance &look,
                 quint8 parts = kUpperPart | kLowerPart) const;
    // Copies a box's lower part whole from its picture; false when the
    // level cannot be drawn that way (drawn as text then).
    bool drawLevelTile(QPainter &painter, size_t index, const QZChannelBoxAppearance &look, double px,
                       double y) const;
    void drawText(QPainter &painter, const QString &text, double x, double y, int attributes, bool underline = false) const;
    // Starts a drawing: background, scale and the dimmer-check banner.
    void beginDrawing(QPainter &painter, const QRectF &fill) const;
    void finishDrawing(QPainter &painter) const;
    // The box rectangles in widget pixels, whole and by part, made after a layout.
    void ensureBoxRects() const;
    enum FontIndex { LargeFont, SmallFont, UnderlinedFont };
    const QStaticText &staticText(const QString &text, FontIndex font) const;

    QZCueDocument &m_doc;
    QZDocumentPlayback *m_playback;
    QZChannelDisplayOptions m_options;
    std::vector<QZChannelBox> m_channelBoxes;
    std::vector<QZChannelBox> m_storedBoxes;
    double m_storedHeight = 0;
    QSizeF m_frameSize;
    bool m_channelBoxesNeedUpdate = true;
    qint64 m_laidOutChannels = 0; // the show's channel count at the last layout
    QFont m_largeFont;
    QFont m_smallFont;
    QFont m_underlinedFont;
    double m_largeDescent;
    double m_smallDescent;
    double m_largeHeight;
    double m_smallHeight;
    double m_largeAscent;
    double m_smallAscent;
    struct BoxRects
    {
        QRect whole;
        QRect upper;
        QRect lower;
    };
    mutable std::vector<BoxRects> m_boxRects;
    // The boxes by where they lie: a grid of square cells (widget pixels),
    // row by row, each listing the indices of the boxes that reach into it.
    static constexpr int kGridCell = 64;
    mutable std::vector<std::vector<quint32>> m_gridCells;
    mutable int m_gridColumns = 1;
    template <typename Fn> void forEachGridCell(const QRect &rect, Fn fn) const;
    // Texts laid out once per font for the current zoom (a few hundred
    // level texts and the channel numbers).
    mutable std::array<QHash<QString, QStaticText>, 3> m_staticTexts;
    mutable double m_staticTextZoom = 0;
    // Each text as a picture, drawn once per font and colour and copied onto
    // the display whenever the painter maps units to whole pixels (a raster
    // device at zoom 1): far cheaper than laying glyphs out on every paint.
    struct TextImageKey
    {
        QString text;
        int font;
        QRgb colour;
        bool operator==(const TextImageKey &other) const
        {
            return font == other.font && colour == other.colour && text == other.text;
        }
        friend size_t qHash(const TextImageKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.font, key.colour);
        }
    };
    struct TextImage
    {
        QImage image;
        QPoint offset; // of the picture's top left from the text's baseline start
    };
    const TextImage &textImage(const QString &text, FontIndex font, const QColor &colour) const;
    TextImage makeTextImage(const QString &text, FontIndex font, const QColor &colour) const;
    mutable QHash<TextImageKey, TextImage> m_textImages;
    // Texts of up to four characters, keyed by the characters (16 bits each).
    struct ShortTextKey
    {
        quint64 characters;
        QRgb colour;
        quint32 fontAndLength;
        bool operator==(const ShortTextKey &) const = default;
        friend size_t qHash(const ShortTextKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.characters, key.colour, key.fontAndLength);
        }
    };
    mutable QHash<ShortTextKey, TextImage> m_shortTextImages;
    // A box's lower part as one opaque picture: the background with the
    // level written on it, for each level text, colour, background, part
    // size and the text's place in the part. A fade step copies one per box
    // instead of clearing the part and blending the text onto it. A null
    // picture: the text would reach past the part (drawn as text then).
    struct LevelTileKey
    {
        quint64 characters;
        QRgb colour;
        QRgb background;
        quint32 length;
        QSize size;
        QPoint origin;
        bool operator==(const LevelTileKey &) const = default;
        friend size_t qHash(const LevelTileKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.characters, key.colour, key.background, key.length, key.size.width(),
                              key.size.height(), key.origin.x(), key.origin.y());
        }
    };
    mutable QHash<LevelTileKey, QImage> m_levelTiles;
    // The background of the drawing under way.
    mutable QColor m_drawingBackground;
    mutable Backdrop m_backdrop = Backdrop::Display; // of the drawing under way
    mutable std::shared_ptr<QZCue> m_pageEntry;      // the entry a page drawing shows, else none
    // The attribute table's colours for the drawing under way, from index
    // kFirstAttributes on.
    static constexpr int kFirstAttributes = -1;
    mutable std::array<QColor, 35> m_drawingColours;
    // Scratch of drawRegion: the boxes a rectangle meets and their parts.
    mutable std::vector<quint32> m_metBoxes;
    mutable std::vector<quint8> m_rectParts;
    // Whether the drawing under way copies text pictures.
    mutable bool m_blitTexts = false;
    // The font and pen the painter of the drawing under way holds.
    mutable int m_painterFont = -1;
    mutable QRgb m_painterPen = 0;
    mutable bool m_painterPenSet = false;
};

} // namespace tessaline
