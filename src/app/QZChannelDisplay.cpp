/*
 * Lays channel boxes out in rows and draws them with their numbers, levels, small texts and
 * annotations. The layout has y growing upwards, so drawing and hit tests flip y against
 * boundsHeight(). A layout comes first: it fills m_channelBoxes and the frame size, from which
 * ensureBoxRects derives pixel rectangles and a look-up grid. Drawing takes looks from the caller
 * or works them out from channelBoxContext, then runs between beginDrawing, which sets the colours
 * and painter state that drawText and drawLevelTile read, and finishDrawing. Pictures of texts are
 * kept from one drawing to the next.
 */
#include "app/QZChannelDisplay.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZGroupList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZTrackedLevels.h"
#include "document/ChannelDisplayQueries.h"
#include "document/QZCueDocument.h"
#include "document/QZDisplayConfig.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBuffer.h"
#include "platform/CTUserDefaults.h"

#include <mutex>

#include <QBuffer>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {

constexpr double kCompactWidth = 28;
constexpr double kWideWidth = 29;
constexpr double kRowHeight = 35;
constexpr double kLeftMargin = 14;
// The limit for each picture cache by itself. A cache that reaches it is emptied as a whole before
// the next entry goes in.
constexpr qsizetype kMaximumTextImages = 8192;

QFont helvetica(int pixels)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(pixels);
    return font;
}

// The smallest rectangle holding every pixel that is not fully transparent
// (invalid for a picture without any).
QRect inkBounds(const QImage &image)
{
    // The bounds start inside out, so the first inked pixel sets all four. Rows are read as QRgb,
    // so the picture must have a 32-bit format with alpha, as makeTextImage's has.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A text of up to four characters as one number: 16 bits each.
quint64 packedCharacters(const QString &text)
{
    // The first character takes the lowest bits: "50" gives 0x35 + (0x30 << 16) = 0x300035.
    // Characters past the fourth are dropped and the length is not recorded, so callers check the
    // size first and put it into their keys.
    quint64 characters = 0;
    for (qsizetype i = 0; i < text.size() && i < 4; ++i)
        characters |= quint64(text.at(i).unicode()) << (16 * i);
    return characters;
}

QColor half(QColor colour)
{
    colour.setAlphaF(0.5f);
    return colour;
}

} // namespace

// The font measures are taken once, as the drawing needs them for each text. The underlined font
// starts as a copy of the large one, so m_largeFont has to be declared before it.
QZChannelDisplay::QZChannelDisplay(QZCueDocument &document, QZDocumentPlayback *playback)
    : m_doc(document)
    , m_playback(playback)
    , m_largeFont(helvetica(12))
    , m_smallFont(helvetica(9))
    , m_underlinedFont(m_largeFont)
    , m_largeDescent(QFontMetricsF(m_largeFont).descent())
    , m_smallDescent(QFontMetricsF(m_smallFont).descent())
    , m_largeHeight(QFontMetricsF(m_largeFont).height())
    , m_smallHeight(QFontMetricsF(m_smallFont).height())
    , m_largeAscent(QFontMetricsF(m_largeFont).ascent())
    , m_smallAscent(QFontMetricsF(m_smallFont).ascent())
{
    m_underlinedFont.setUnderline(true);
}

void QZChannelDisplay::setOptions(const QZChannelDisplayOptions &options)
{
    m_options = options;
    // Written as a negation so that NaN falls back to 1 as well as zero and negative values.
    if (!(m_options.zoom > 0))
        m_options.zoom = 1.0;
    findFrameSize();
}

void QZChannelDisplay::setZoom(double zoom)
{
    // Unlike setOptions, an unusable zoom leaves the present one in place.
    if (!(zoom > 0))
        return;
    m_options.zoom = zoom;
    findFrameSize();
}

void QZChannelDisplay::setStoredChannelBoxes(std::vector<QZChannelBox> boxes, double height)
{
    m_storedBoxes = std::move(boxes);
    m_storedHeight = height;
    findFrameSize();
}

// Uses the recorded custom layout when there is one, else lays out automatically. The result is
// the frame size in pixels: the viewport's width, and at least its height less 2, more when the
// boxes reach higher.
QSizeF QZChannelDisplay::createChannelBoxesForViewport(const QSizeF &viewport)
{
    const double z = m_options.zoom;
    const double width = viewport.width();
    double height = viewport.height() - 2;
    if (m_options.channelDisplayFlag(QZChannelDisplayOptions::kCustomLayout) && !m_storedBoxes.empty()) {
        m_channelBoxes = m_storedBoxes;
        height = std::max(height, m_storedHeight * z);
    } else {
        layoutAutomatically(width, height, z);
        // In the upward frame bottom() is a box's upper edge, so the highest box decides how tall
        // the frame must be.
        for (const QZChannelBox &box : m_channelBoxes)
            height = std::max(height, box.frame().bottom() * z + 2);
        if (m_options.channelDisplayFlag(QZChannelDisplayOptions::kCustomLayout)) {
            // A custom layout is recorded from the intensity view only.
            if (m_doc.currentSubindex() == 0) {
                m_storedBoxes = m_channelBoxes;
                // Stored without the zoom, so that the layout can be used at another one: 800
                // pixels at zoom 2 are kept as 400 and give 400 pixels at zoom 1.
                m_storedHeight = height / z;
            }
        } else {
            // Leaving the custom layout forgets it; turning the option on again records the
            // automatic layout of that moment.
            m_storedBoxes.clear();
            m_storedHeight = 0;
        }
    }
    m_frameSize = QSizeF(width, height);
    m_channelBoxesNeedUpdate = false;
    m_laidOutChannels = m_doc.numberOfChannels();
    // ensureBoxRects notices a change only by the number of boxes, so a new layout with as many
    // boxes as before would keep the old rectangles without this.
    m_boxRects.clear();
    return m_frameSize;
}

bool QZChannelDisplay::channelBoxesNeedUpdate() const
{
    // A changed channel count asks for a new layout even when nobody has set the flag.
    return m_channelBoxesNeedUpdate || m_doc.numberOfChannels() != m_laidOutChannels;
}

// Shows a saved configuration: its options and boxes replace the display's own before the layout
// runs. The boxes are copied in and out, so the display and the configuration do not share box
// objects.
QSizeF QZChannelDisplay::createChannelBoxesForDisplayConfiguration(QZDisplayConfig &config, const QSizeF &viewport)
{
    setOptions(QZChannelDisplayOptions::fromConfiguration(config));
    std::vector<QZChannelBox> stored;
    if (config.channelBoxes())
        for (const QZChannelBox::Ptr &box : *config.channelBoxes())
            if (box)
                stored.push_back(*box);
    m_storedBoxes = std::move(stored);
    m_storedHeight = config.channelBoxesHeight();
    const QSizeF size = createChannelBoxesForViewport(viewport);
    // The configuration keeps what the layout recorded or dropped.
    if (m_storedBoxes.empty()) {
        config.setChannelBoxes(std::nullopt);
    } else if (!config.channelBoxes()) {
        // Reached when the layout has just recorded boxes for a configuration that had none; boxes
        // it already had are left as they are.
        QZDisplayConfig::ChannelBoxes boxes;
        for (const QZChannelBox &box : m_storedBoxes)
            boxes.append(std::make_shared<QZChannelBox>(box));
        config.setChannelBoxes(boxes);
        config.setChannelBoxesHeight(m_storedHeight);
    }
    return size;
}

// Places boxes from left to right and rows from the top down, which means lowering y. At zoom 1
// and a width of 600 the right limit is 596: compact boxes start at 14 and take 28 each, so a row
// holds 20, the last ending at 574, as a 21st would end at 602.
void QZChannelDisplay::layoutAutomatically(double width, double height, double z)
{
    using O = QZChannelDisplayOptions;
    const bool wide = m_options.showWideChannels();
    const double colW = (wide ? kWideWidth : kCompactWidth) * z;
    const double rowH = kRowHeight * z;
    const double right = width / z - 4;
    const double halfLine = 0.5 * width / z;
    // The lower edge of the first row: with a height of 398 at zoom 1 it is 398 - 2 - 35 = 361.
    double y = height / z - 2 - rowH;
    double x = kLeftMargin;
    qint64 col = 0;
    // Set once a run of hidden channels has been given its break or space, so that the rest of the
    // run adds no more; the next box clears it.
    bool gap = false;
    QString prevGroup;
    bool havePrevGroup = false;

    const auto newRow = [&] {
        y -= rowH;
        x = kLeftMargin;
        col = 0;
    };
    // Moves on by whole columns, which keeps the right half on the same grid. At zoom 1 and a
    // width of 600 the middle is 300, and compact columns reach it at column 11, x = 322.
    const auto advanceToHalf = [&] {
        while (halfLine > x) {
            x += colW;
            ++col;
        }
    };
    // With the columns option a break in the left half goes on at the middle of the same row; a
    // break in the right half starts a new row.
    const auto breakRow = [&] {
        if (m_options.channelDisplayFlag(O::kColumns) && halfLine > x)
            advanceToHalf();
        else
            newRow();
    };

    m_channelBoxes.clear();
    const qint64 count = m_doc.numberOfChannels();
    for (qint64 i = 1; i <= count; ++i) {
        const bool last = i == count;
        // Only this flag hides channels, so only it asks the patch.
        if (m_options.channelDisplayFlag(O::kShowOnlyPatched) && highlightColorForChannelAtNumber(m_doc, i) >= 2) {
            // At the start of a row there is nothing to break or space off, and within a run the
            // first hidden channel has done so already.
            if (col == 0 || gap)
                continue;
            // Leaves one empty column where that option is on, then wraps if the next box would
            // not fit.
            const auto spaceRule = [&] {
                gap = true;
                if (m_options.channelDisplayFlag(O::kLeaveSpace) && col != 0) {
                    x += colW;
                    ++col;
                }
                if (!last && x + colW > right)
                    newRow();
            };
            if (m_options.channelDisplayFlag(O::kBreakAtUnpatched)) {
                breakRow();
                gap = true;
            } else if (m_options.channelDisplayFlag(O::kBreakAtGroupOnUnpatched)) {
                // Breaks where the hidden run leads into another group than the last one noted, or
                // into none. After a new row col is 0, so spaceRule then adds no empty column.
                const QString next = nextGroupForChannelAtNumber(m_doc, i);
                if (next.isNull() || !havePrevGroup || next != prevGroup) {
                    breakRow();
                    prevGroup = next;
                    havePrevGroup = !next.isNull();
                }
                spaceRule();
            } else {
                spaceRule();
            }
            continue;
        }
        if (m_options.channelDisplayFlag(O::kBreakAtGroup)) {
            const QString group = groupForChannelAtNumber(m_doc, i);
            // A channel without a group neither breaks the row nor changes the group noted, so
            // group A, an ungrouped channel and A again stay together.
            if (!group.isEmpty() && (!havePrevGroup || group != prevGroup)) {
                prevGroup = group;
                havePrevGroup = true;
                // A group that begins at the start of a row needs no break, which would leave an
                // empty row.
                if (col != 0)
                    breakRow();
            }
        }
        QZChannelBox box(i, QRectF(x, y, colW, rowH));
        // A number that fits its box is drawn whole; only one that would run
        // into the next box loses its first digit in three of five columns.
        if (!wide && !last && !numberFitsBox(i, colW))
            box.setShortNameForColumnIndex(col);
        m_channelBoxes.push_back(box);
        ++col;
        gap = false;
        x += colW;
        // No new row after the last channel: y would then stand a row below the last box, and the
        // shift that follows could lift the boxes too far.
        if (!last && x + colW > right)
            newRow();
    }
    // Rows that ran below 20 are moved up together until the lowest stands at 20. With y at -84
    // each box rises by 104, and the caller then makes the frame taller to hold the top row.
    if (!m_channelBoxes.empty() && y < 20) {
        const double dy = 20 - y;
        for (QZChannelBox &box : m_channelBoxes)
            box.offsetFrameByXByY(0, dy);
    }
}

bool QZChannelDisplay::numberFitsBox(qint64 channel, double width) const
{
    // Drawn a unit in from the box's left edge, and a unit clear of the next.
    return QFontMetricsF(m_largeFont).horizontalAdvance(channelNumberText(channel, false)) <= width - 2;
}

// Turns a pixel into layout units with y flipped: at zoom 2 and a bounds height of 400, pixel
// (100, 60) is the point (50, 370). Where boxes overlap, the first in the list answers. The
// pointer goes into m_channelBoxes and is void after a new layout.
const QZChannelBox *QZChannelDisplay::channelBoxForPoint(const QPointF &pixel) const
{
    const double z = m_options.zoom;
    const QPointF point(pixel.x() / z, boundsHeight() - pixel.y() / z);
    for (const QZChannelBox &box : m_channelBoxes)
        if (box.frame().contains(point))
            return &box;
    return nullptr;
}

const QZChannelBox *QZChannelDisplay::validChannelBoxForPoint(const QPointF &pixel) const
{
    // Boxes can outlast their channels until the next layout, or come from a stored layout made
    // for more channels, so the number is checked against the document.
    const QZChannelBox *box = channelBoxForPoint(pixel);
    return box && box->channel() >= 1 && box->channel() <= m_doc.numberOfChannels() ? box : nullptr;
}

// The box in pixels with y downwards, a pixel wider on each side. At zoom 1 and a bounds height of
// 398, a box at (14, 361) of 28 by 35 gives left 13, top 1, width 30 and height 37, so neighbours
// overlap by two columns.
QRect QZChannelDisplay::widgetRectForBox(const QZChannelBox &box) const
{
    const double z = m_options.zoom;
    const QRectF &f = box.frame();
    return QRectF(f.x() * z, (boundsHeight() - f.bottom()) * z, f.width() * z, f.height() * z)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

// Works out the pixel rectangles and the grid when they are missing. Equal counts pass for up to
// date, so code that moves boxes must clear m_boxRects.
void QZChannelDisplay::ensureBoxRects() const
{
    if (m_boxRects.size() == m_channelBoxes.size())
        return;
    m_boxRects.clear();
    m_boxRects.reserve(m_channelBoxes.size());
    const double z = m_options.zoom;
    for (const QZChannelBox &box : m_channelBoxes) {
        const QRect whole = widgetRectForBox(box);
        // The number sits on the level line 16 units up; the level, next
        // and preset texts lie below it (the small text reaches a little
        // above, which the upper part's drawing covers). The texts of the
        // lower part stand a unit above the frame's bottom, so it leaves out
        // the two pixel rows shared with the next row's upper part: a level
        // drawn anew never draws the numbers of the row below again.
        const int split = int(std::lround((boundsHeight() - box.frame().y() - 16) * z));
        // Kept within the box, with one row past its bottom allowed, which leaves the lower part
        // empty. For a box with y 361 and a bounds height of 398 at zoom 1 the split is 21: the
        // upper part takes rows 1 to 20 and the lower part rows 21 to 35 of 1 to 37.
        const int at = std::clamp(split, whole.top(), whole.bottom() + 1);
        const int lowerBottom = std::max(at, whole.bottom() - 2);
        m_boxRects.push_back({whole, QRect(QPoint(whole.left(), whole.top()), QPoint(whole.right(), at - 1)),
                              QRect(QPoint(whole.left(), at), QPoint(whole.right(), lowerBottom))});
    }
    // Each cell of a coarse grid lists the boxes that reach into it.
    int width = 1;
    int height = 1;
    for (const BoxRects &rects : m_boxRects) {
        width = std::max(width, rects.whole.right() + 1);
        height = std::max(height, rects.whole.bottom() + 1);
    }
    // Rounded up so that a last, partly used cell counts. Width and height start at 1, so even a
    // display without boxes gets one column and no division by zero follows.
    m_gridColumns = (width + kGridCell - 1) / kGridCell;
    m_gridCells.assign(size_t(m_gridColumns) * size_t((height + kGridCell - 1) / kGridCell), {});
    for (size_t i = 0; i < m_boxRects.size(); ++i)
        forEachGridCell(m_boxRects[i].whole, [&](std::vector<quint32> &cell) { cell.push_back(quint32(i)); });
}

// Calls fn for each cell the rectangle reaches, held to the grid's edges. A rectangle wholly left
// of or above the grid still meets its first cells, and a cell lists boxes that merely come near,
// so callers must test the boxes themselves.
template <typename Fn>
void QZChannelDisplay::forEachGridCell(const QRect &rect, Fn fn) const
{
    if (m_gridCells.empty() || rect.isEmpty())
        return;
    const int rows = int(m_gridCells.size()) / m_gridColumns;
    const int left = std::max(rect.left(), 0) / kGridCell;
    const int right = std::min(std::max(rect.right(), 0) / kGridCell, m_gridColumns - 1);
    const int top = std::max(rect.top(), 0) / kGridCell;
    const int bottom = std::min(std::max(rect.bottom(), 0) / kGridCell, rows - 1);
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            fn(m_gridCells[size_t(row) * size_t(m_gridColumns) + size_t(column)]);
}

// An index past the boxes gives an empty rectangle. Anything but exactly one part, such as both
// bits together, gives the whole box.
QRect QZChannelDisplay::widgetRectForBoxPart(size_t index, quint8 parts) const
{
    ensureBoxRects();
    if (index >= m_boxRects.size())
        return QRect();
    const BoxRects &rects = m_boxRects[index];
    if (parts == kUpperPart)
        return rects.upper;
    if (parts == kLowerPart)
        return rects.lower;
    return rects.whole;
}

QString QZChannelDisplay::displayStringForLevel(double level) const
{
    return tessaline::displayStringForLevel(level, m_options.levelDisplayMode);
}

// While a page entry is drawn this is false, so a picture of one cue keeps the ordinary colours
// during a running fade.
bool QZChannelDisplay::displayAsLive() const
{
    return !m_pageEntry && m_doc.liveMode() && m_playback && m_playback->liveCueIsRunning();
}

// Gathers what the boxes' looks depend on into one value: cues, levels, masters, patch, groups and
// options. QZChannelBoxLooks compares two such values to see whether anything shared has changed.
QZChannelBoxContext QZChannelDisplay::channelBoxContext() const
{
    QZChannelBoxContext context;
    context.source = &m_doc;
    const bool live = m_doc.liveMode() && !m_pageEntry;
    if (m_pageEntry) {
        context.curq = m_pageEntry;
        const auto list = m_doc.currentCueList();
        // The first cue of the list has none before it to compare with, and outside display mode 0
        // no previous cue is set either.
        if (m_doc.displayMode() == 0 && list->count() > 0 && list->cueAtIndex(0) != m_pageEntry)
            context.prevq = list->prevCue(m_pageEntry.get());
    } else {
        context.curq = m_doc.currentCueForMode(m_doc.displayMode());
        context.prevq = m_doc.previousCue();
    }
    if (m_options.liveModePreview && live)
        context.nextq = m_doc.nextCue();
    // Cues of the cue list show what they play.
    const QZTrackedLevels played = m_doc.trackedLevels();
    // Gives null for a missing cue and for one outside the cue list, as tracked levels exist for
    // the list's cues alone.
    const auto playedLevels = [&](const std::shared_ptr<QZCue> &cue) -> std::shared_ptr<const QZCue> {
        if (!cue || m_doc.cues()->indexOfCue(cue.get()) == QZCue::kNotFound)
            return nullptr;
        return played.playedLevels(cue);
    };
    context.curLevels = playedLevels(context.curq);
    context.prevLevels = playedLevels(context.prevq);
    context.nextLevels = playedLevels(context.nextq);
    context.marksOverrideSubs = CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("mark_over_sub"));
    context.dimStaticOutChannels = m_options.dimStaticOutChannels;
    context.displayChannelColors = m_options.displayChannelColors;
    context.setup = m_doc.channelsSetup();
    // The cast gives null when the document's groups are of another type.
    context.groups = std::dynamic_pointer_cast<const QZGroupList>(m_doc.groups());
    context.subindex = m_doc.currentSubindex();
    context.numberOfChannels = m_doc.numberOfChannels();
    context.levelDisplayMode = m_options.levelDisplayMode;
    context.liveMode = live;
    context.inCueMode = m_doc.displayMode() == 0;
    // Without playback the sub buffers and masters keep the context's defaults.
    if (m_playback) {
        context.subq = m_playback->subBuffer();
        context.isubq = m_playback->inhibitiveSubBuffer();
        context.cueMasterLevel = m_playback->cueMasterLevel();
        context.masterLevel = m_playback->masterLevel();
    }
    return context;
}

std::vector<QZChannelBoxAppearance> QZChannelDisplay::appearances(const QZChannelBoxContext &context) const
{
    std::vector<QZChannelBoxAppearance> looks;
    appearancesInto(context, looks);
    return looks;
}

void QZChannelDisplay::appearancesInto(const QZChannelBoxContext &context,
                                       std::vector<QZChannelBoxAppearance> &looks) const
{
    // The caller's vector is resized rather than replaced, so a repeated call can reuse its
    // storage.
    looks.resize(m_channelBoxes.size());
    // The output pass rewrites the sub buffers in place under this lock.
    std::lock_guard live(m_doc.liveStateLock());
    for (size_t i = 0; i < m_channelBoxes.size(); ++i)
        looks[i] = channelBoxAppearance(m_channelBoxes[i], context);
}

// Maps a look's attribute number to a colour. 16 to 21 are the colours of 8 to 13 at half opacity,
// for the small text. Numbers without a case give an invalid colour, which drawText takes as
// nothing to draw.
QColor QZChannelDisplay::colorForAttributes(int index) const
{
    const QZChannelDisplayOptions &o = m_options;
    switch (index) {
    case -1: return Qt::red;
    case 0: return o.colorForChannelDisplay;
    case 1: return o.colorForChannelHilite;
    case 2: return o.colorForUnpatchedChannelDisplay;
    case 3: return o.colorForUnpatchedChannelHilite;
    case 8: return o.colorForStaticLevelDisplay;
    // During a running live cue, raised and lowered levels turn orange and red instead of the
    // colours in the options.
    case 9: return displayAsLive() ? QColor(255, 128, 0) : o.colorForIncreasedLevelDisplay;
    case 10: return displayAsLive() ? QColor(Qt::red) : o.colorForDecreasedLevelDisplay;
    case 11: return o.colorForUnpatchedStaticLevelDisplay;
    case 12: return o.colorForUnpatchedIncreasedLevelDisplay;
    case 13: return o.colorForUnpatchedDecreasedLevelDisplay;
    case 16: return half(o.colorForStaticLevelDisplay);
    case 17: return half(o.colorForIncreasedLevelDisplay);
    case 18: return half(o.colorForDecreasedLevelDisplay);
    case 19: return half(o.colorForUnpatchedStaticLevelDisplay);
    case 20: return half(o.colorForUnpatchedIncreasedLevelDisplay);
    case 21: return half(o.colorForUnpatchedDecreasedLevelDisplay);
    case 32: return Qt::red;
    case 33: return Qt::yellow;
    default: return QColor();
    }
}

const QFont &QZChannelDisplay::fontForAttributes(int index) const
{
    return index >= 16 ? m_smallFont : m_largeFont;
}

// Keeps one laid-out text per font and string. They are prepared for the current zoom, so a change
// of zoom empties all the fonts' tables. The reference goes into the table and should not be held
// across another call.
const QStaticText &QZChannelDisplay::staticText(const QString &text, FontIndex font) const
{
    if (m_staticTextZoom != m_options.zoom) {
        for (auto &texts : m_staticTexts)
            texts.clear();
        m_staticTextZoom = m_options.zoom;
    }
    QHash<QString, QStaticText> &texts = m_staticTexts[size_t(font)];
    auto it = texts.find(text);
    if (it == texts.end()) {
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        laidOut.prepare(QTransform::fromScale(m_options.zoom, m_options.zoom),
                        font == SmallFont ? m_smallFont : font == UnderlinedFont ? m_underlinedFont : m_largeFont);
        it = texts.insert(text, laidOut);
    }
    return *it;
}

// Gives a ready-made picture of a text in one font and colour, from one of two caches by the
// text's length. The reference points into a cache that a later call may empty or rearrange, so it
// must be used before the next look-up.
const QZChannelDisplay::TextImage &QZChannelDisplay::textImage(const QString &text, FontIndex font,
                                                                const QColor &colour) const
{
    // Level texts and channel numbers are at most four characters: their
    // keys hold the characters themselves, so a look-up never reads the
    // text's storage (a cache miss per box on every paint otherwise).
    if (text.size() <= 4) {
        // The length shares a number with the font, shifted clear of it by 8 bits, because the
        // packed characters alone do not tell where a text ends.
        const ShortTextKey key{packedCharacters(text), colour.rgba(), quint32(font) | quint32(text.size()) << 8};
        if (const auto it = m_shortTextImages.constFind(key); it != m_shortTextImages.cend())
            return *it;
        if (m_shortTextImages.size() >= kMaximumTextImages)
            m_shortTextImages.clear();
        return *m_shortTextImages.insert(key, makeTextImage(text, font, colour));
    }
    TextImageKey key{text, int(font), colour.rgba()};
    if (const auto it = m_textImages.constFind(key); it != m_textImages.cend())
        return *it;
    // Level texts, numbers and a few colours make a few thousand at most;
    // anything past that (a show renumbered many times) starts afresh.
    if (m_textImages.size() >= kMaximumTextImages)
        m_textImages.clear();
    return *m_textImages.insert(std::move(key), makeTextImage(text, font, colour));
}

// Draws the text once on a transparent picture. The offset is the way from the start of the
// baseline to the picture's top left corner, so adding it to a baseline point places the ink where
// drawing the text there would.
QZChannelDisplay::TextImage QZChannelDisplay::makeTextImage(const QString &text, FontIndex font,
                                                            const QColor &colour) const
{
    const QFont &f = font == SmallFont ? m_smallFont : font == UnderlinedFont ? m_underlinedFont : m_largeFont;
    const QFontMetricsF metrics(f);
    // The ink and the whole line (an underline sits within the descent), a
    // pixel more around for antialiasing.
    const QRectF line(0, -metrics.ascent(), metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent());
    const QRect bounds = metrics.boundingRect(text).united(line).adjusted(-1, -1, 1, 1).toAlignedRect();
    TextImage picture;
    picture.offset = bounds.topLeft();
    // An empty text could give an empty size, and a painter cannot work on a picture without
    // pixels.
    picture.image = QImage(bounds.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    picture.image.fill(Qt::transparent);
    {
        QPainter painter(&picture.image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(f);
        painter.setPen(colour);
        painter.drawText(QPointF(-bounds.left(), -bounds.top()), text);
    }
    // Only the inked pixels: the rest of the line is transparent and would
    // cost a blend per pixel on every copy.
    const QRect ink = inkBounds(picture.image);
    // After trimming, the offset moves by as much as was cut off at the left and top, so the ink
    // keeps its place. A text without ink, such as a space, keeps its whole transparent picture.
    if (ink.isValid() && ink != picture.image.rect()) {
        picture.image = picture.image.copy(ink);
        picture.offset += ink.topLeft();
    }
    return picture;
}

void QZChannelDisplay::drawText(QPainter &painter, const QString &text, double x, double y, int attributes,
                                bool underline) const
{
    // A number below kFirstAttributes wraps round to a huge value, so the one comparison in the
    // next line catches both ends of the range.
    const size_t slot = size_t(attributes - kFirstAttributes);
    const QColor colour = slot < m_drawingColours.size() ? m_drawingColours[slot] : QColor();
    if (!colour.isValid() || text.isEmpty())
        return;
    const bool small = attributes >= 16;
    const FontIndex font = underline ? UnderlinedFont : small ? SmallFont : LargeFont;
    // The point is the text's lower left corner in the upward-growing frame.
    const double baseline = boundsHeight() - y - (small ? m_smallDescent : m_largeDescent);
    // The quick way copies a cached picture at whole pixels. beginDrawing allows it only where no
    // scaling applies; otherwise the text goes through the painter's font and pen.
    if (m_blitTexts) {
        const TextImage &picture = textImage(text, font, colour);
        painter.drawImage(QPoint(qRound(x), qRound(baseline)) + picture.offset, picture.image);
        return;
    }
    // Neighbouring boxes mostly share font and colour: setting either again
    // resolves the font or makes a new pen for nothing.
    if (m_painterFont != font) {
        painter.setFont(font == SmallFont ? m_smallFont : font == UnderlinedFont ? m_underlinedFont : m_largeFont);
        m_painterFont = font;
    }
    if (!m_painterPenSet || m_painterPen != colour.rgba()) {
        painter.setPen(colour);
        m_painterPen = colour.rgba();
        m_painterPenSet = true;
    }
    // A laid-out text is placed by its top left corner.
    painter.drawStaticText(QPointF(x, baseline - (small ? m_smallAscent : m_largeAscent)), staticText(text, font));
}

// Covers a box's lower part with a ready picture of background and level in one opaque copy. It
// answers false when it has drawn nothing, and the caller then draws the text the usual way.
bool QZChannelDisplay::drawLevelTile(QPainter &painter, size_t index, const QZChannelBoxAppearance &look, double px,
                                     double y) const
{
    const QString &text = look.level;
    const size_t slot = size_t(look.levelAttributes - kFirstAttributes);
    if (text.size() > 4 || slot >= m_drawingColours.size() || index >= m_boxRects.size())
        return false;
    const QColor &colour = m_drawingColours[slot];
    // The tile has no transparency, so a see-through background, as in page pictures, cannot use
    // it.
    if (!colour.isValid() || m_drawingBackground.alpha() != 255)
        return false;
    const QRect &lower = m_boxRects[index].lower;
    // Where drawText puts the text's baseline start.
    const QPoint start(qRound(px), qRound(boundsHeight() - y - m_largeDescent));
    // The text's start is taken relative to the lower part, so boxes of the same size share a tile
    // wherever they stand.
    const LevelTileKey key{packedCharacters(text), colour.rgba(), m_drawingBackground.rgba(),
                           quint32(text.size()), lower.size(), start - lower.topLeft()};
    auto it = m_levelTiles.constFind(key);
    if (it == m_levelTiles.cend()) {
        if (m_levelTiles.size() >= kMaximumTextImages)
            m_levelTiles.clear();
        QImage tile;
        const TextImage &picture = textImage(text, LargeFont, colour);
        // For a part 30 pixels wide the ink must lie in columns 2 to 27.
        const QRect ink(key.origin + picture.offset, picture.image.size());
        // The part's outer two columns are shared with the neighbours'
        // parts, which are copied over them: the level must stay clear of them.
        if (text.isEmpty() || QRect(2, 0, lower.width() - 4, lower.height()).contains(ink)) {
            tile = QImage(lower.size(), QImage::Format_RGB32);
            tile.fill(m_drawingBackground);
            if (!text.isEmpty()) {
                QPainter tilePainter(&tile);
                tilePainter.drawImage(ink.topLeft(), picture.image);
            }
        }
        // A tile that did not fit is stored as an empty picture, so the test is not repeated for
        // the same key; the check that follows sends those to the ordinary drawing.
        it = m_levelTiles.insert(key, tile);
    }
    if (it->isNull())
        return false;
    painter.drawImage(lower.topLeft(), *it);
    return true;
}

// Draws the number for the upper part and the level for the lower, as the bits in parts ask. The
// small text is drawn with either, so a caller that draws one part must clip to it.
void QZChannelDisplay::drawBox(QPainter &painter, size_t index, const QZChannelBoxAppearance &look,
                               quint8 parts) const
{
    if (!look.drawn)
        return;
    const QZChannelBox &box = m_channelBoxes[index];
    const QRectF &f = box.frame();
    // Left-aligned boxes, the usual case for a fresh layout, do without the width and so without
    // the look-up.
    const double textWidth =
        box.alignment() == QZChannelBox::kAlignLeft
            ? 0
            : staticText(look.number, look.underline ? UnderlinedFont : LargeFont).size().width();
    double px = 0;
    double py = 0;
    switch (box.alignment()) {
    case QZChannelBox::kAlignLeft: px = f.x() + 1; py = f.y() + 16; break;
    case QZChannelBox::kAlignRight: px = f.x() + f.width() - textWidth; py = f.y() + 16; break;
    case QZChannelBox::kAlignCentre: px = f.x() + f.width() / 2 - textWidth / 2; py = f.y() + 16; break;
    default: break;
    }
    if (parts & kUpperPart) {
        drawText(painter, look.number, px, py, look.numberAttributes, look.underline);
        if (look.hasColorBar) {
            // Under the number (in the upward frame: above its text).
            const double top = boundsHeight() - (py + m_largeHeight) - 2 * m_options.zoom;
            painter.fillRect(QRectF(f.x() + 1, top, f.width() - 2, 2 * m_options.zoom), QColor::fromRgba(look.colorBar));
        }
    }
    // A box without the small text has its level alone in the lower part.
    const bool smallText = look.nextAttributes != QZChannelBoxAppearance::kNone || !look.preset.isEmpty();
    // The level starts under the number; where the number is aligned right
    // or centred, a level wider than it would run past the box's right edge,
    // and a refresh of the box alone would cut it off there: it is moved
    // left as far as it needs to fit.
    double levelX = px;
    if ((parts & kLowerPart) && box.alignment() != QZChannelBox::kAlignLeft) {
        // For a box from 14 to 42 with a number 8 wide at the right, px is 34. A level 14 wide
        // would end at 48, so it starts at 28 instead; it goes no further left than a unit inside
        // the box.
        const double levelWidth = staticText(look.level, LargeFont).size().width();
        levelX = std::max(f.x() + 1, std::min(px, f.x() + f.width() - levelWidth));
    }
    if ((parts & kLowerPart) &&
        !(m_blitTexts && !smallText && drawLevelTile(painter, index, look, levelX, f.y() + 1)))
        drawText(painter, look.level, levelX, f.y() + 1, look.levelAttributes);
    // The small text reaches into both parts.
    if (look.nextAttributes != QZChannelBoxAppearance::kNone)
        drawText(painter, look.next, px + 17, f.y() + 7, look.nextAttributes);
    else if (!look.preset.isEmpty())
        drawText(painter, look.preset, px + 17, f.y() + 7, 33);
}

// Fills the background and sets up what the texts share: scale, colours and the choice of drawing
// method. It saves the painter's state, so each call needs its finishDrawing.
void QZChannelDisplay::beginDrawing(QPainter &painter, const QRectF &fill) const
{
    m_drawingBackground = m_backdrop == Backdrop::None ? QColor(Qt::transparent)
                          : m_doc.liveMode()           ? m_options.colorForLiveDisplayBackground
                                                       : m_options.colorForDisplayBackground;
    painter.fillRect(fill, m_drawingBackground);
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(m_options.zoom, m_options.zoom);
    // The colours of this drawing, looked up once rather than per text.
    for (size_t i = 0; i < m_drawingColours.size(); ++i)
        m_drawingColours[i] = colorForAttributes(int(i) + kFirstAttributes);
    // The font and pen this painter holds are unknown at this point, and values left from an
    // earlier drawing would make drawText skip setting them.
    m_painterFont = -1;
    m_painterPenSet = false;
    // Has to follow the scale call, since the whole transform is tested: a raster painter, no
    // scaling or turning, and a shift by whole pixels. Any zoom other than 1 therefore draws
    // through the painter.
    m_blitTexts = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster &&
                  painter.combinedTransform().type() <= QTransform::TxTranslate &&
                  painter.combinedTransform().dx() == std::round(painter.combinedTransform().dx()) &&
                  painter.combinedTransform().dy() == std::round(painter.combinedTransform().dy());
    // Comes last because drawText relies on the colours and the method chosen above.
    if (m_playback && m_playback->fadeBuffer()) {
        const qint64 dimmer = m_playback->fadeBuffer()->dimmerToCheck();
        if (dimmer > 0)
            drawText(painter, QString::asprintf("Dimmer Check: %i", int(dimmer)), 2, 2, 32);
    }
}

void QZChannelDisplay::finishDrawing(QPainter &painter) const
{
    // The annotations count on the zoom's scale, so they are drawn before the painter's state is
    // restored.
    drawAnnotations(painter);
    painter.restore();
}

// Draws the boxes that meet the clip, or the whole frame when the clip is empty. Looks that do not
// match the boxes in number are set aside and worked out anew.
void QZChannelDisplay::draw(QPainter &painter, const QRectF &clip,
                            const std::vector<QZChannelBoxAppearance> &looks) const
{
    beginDrawing(painter, clip.isEmpty() ? QRectF(QPointF(0, 0), m_frameSize) : clip);
    const std::vector<QZChannelBoxAppearance> computed =
        looks.size() == m_channelBoxes.size() ? std::vector<QZChannelBoxAppearance>() : appearances(channelBoxContext());
    // computed is also empty when there are no boxes, and then the loop below never reads looks.
    const auto &use = computed.empty() ? looks : computed;
    ensureBoxRects();
    for (size_t i = 0; i < m_channelBoxes.size(); ++i) {
        if (!clip.isEmpty() && !clip.intersects(m_boxRects[i].whole))
            continue;
        drawBox(painter, i, use[i]);
    }
    finishDrawing(painter);
}

// Redraws what the region touches and reports in drawnParts, one entry per box, which parts were
// drawn. Looks are expected in box order; boxes beyond the end of looks are left out.
void QZChannelDisplay::drawRegion(QPainter &painter, const QRegion &region,
                                  const std::vector<QZChannelBoxAppearance> &looks,
                                  std::vector<quint8> &drawnParts) const
{
    drawnParts.assign(m_channelBoxes.size(), 0);
    if (region.isEmpty())
        return;
    // The background only where the region is (its rectangles, not their
    // bounding box, which may hold parts left as they are).
    const QColor background =
        m_doc.liveMode() ? m_options.colorForLiveDisplayBackground : m_options.colorForDisplayBackground;
    for (const QRect &rect : region)
        painter.fillRect(rect, background);
    // The empty rectangle keeps beginDrawing from filling anything, as the region's background is
    // already painted.
    beginDrawing(painter, QRectF());
    ensureBoxRects();
    const size_t count = std::min(m_channelBoxes.size(), looks.size());
    // The parts a rectangle of the region meets, from the boxes listed in the
    // grid cells it covers (a region of many small rectangles would cost a
    // walk of all its rectangles per box otherwise). A box reaching into
    // several cells is listed once.
    const auto partsIn = [&](const QRect &rect, std::vector<quint8> &parts, std::vector<quint32> &met) {
        forEachGridCell(rect, [&](const std::vector<quint32> &cell) {
            for (const quint32 i : cell) {
                if (i >= count)
                    continue;
                const BoxRects &rects = m_boxRects[i];
                const quint8 meets = quint8((rect.intersects(rects.upper) ? kUpperPart : 0) |
                                            (rect.intersects(rects.lower) ? kLowerPart : 0));
                if (!meets)
                    continue;
                // A box joins the list the first time it is met, while its parts are still 0, so
                // one listed in several cells or met by several rectangles appears once.
                if (!parts[i])
                    met.push_back(i);
                parts[i] |= meets;
            }
        });
    };
    // This way sets no clip of its own and relies on the painter arriving clipped to the region.
    if (!m_blitTexts || region.rectCount() == 1) {
        // One pass under the region's clip (scaled drawings clip by path).
        for (const QRect &rect : region)
            partsIn(rect, drawnParts, m_metBoxes);
        // The grid yields boxes cell by cell; sorting brings back list order, in which draw paints
        // overlapping boxes too.
        std::sort(m_metBoxes.begin(), m_metBoxes.end());
        for (const quint32 i : m_metBoxes)
            drawBox(painter, i, looks[i], drawnParts[i]);
        m_metBoxes.clear();
    } else {
        // A clip of many rectangles makes the painter intersect every text's
        // spans with the whole clip, and each rectangle's boxes clipped to
        // it alone are copied straight: one rectangle at a time.
        m_rectParts.assign(m_channelBoxes.size(), 0);
        for (const QRect &rect : region) {
            partsIn(rect, m_rectParts, m_metBoxes);
            if (m_metBoxes.empty())
                continue;
            std::sort(m_metBoxes.begin(), m_metBoxes.end());
            painter.setClipRect(rect);
            for (const quint32 i : m_metBoxes) {
                drawBox(painter, i, looks[i], m_rectParts[i]);
                drawnParts[i] |= m_rectParts[i];
                // Cleared box by box, which costs less than wiping the whole list for each small
                // rectangle.
                m_rectParts[i] = 0;
            }
            m_metBoxes.clear();
        }
        // The last rectangle's clip would otherwise cut the annotations; finishDrawing restores
        // the clip the painter came with.
        painter.setClipping(false);
    }
    finishDrawing(painter);
}

QZLabelTextAttributes QZChannelDisplay::annotationAttributes() const
{
    const auto config = m_doc.currentDisplayConfig();
    return QZLabelTextAttributes(QZLabelTextAttributes::labelFontOfSize(),
                                 config ? config->colorForLabelDisplay() : std::nullopt);
}

void QZChannelDisplay::drawAnnotations(QPainter &painter) const
{
    const auto config = m_doc.currentDisplayConfig();
    // Leaves before any painter state is touched, so a display without annotations costs next to
    // nothing here.
    if (!config || !config->annotations() || config->annotations()->isEmpty())
        return;
    // Annotations sit in the layout's units with y growing upwards; the
    // painter is already scaled by the zoom.
    const QTransform toDevice(1, 0, 0, -1, 0, boundsHeight());
    const QZLabelTextAttributes attributes = annotationAttributes();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(Qt::darkGray), 1.0));
    for (const auto &annotation : *config->annotations())
        annotation->drawWithAttributes(painter, toDevice, attributes, config->colorForGraphicDisplay());
    painter.restore();
}

// Converts the pixel as channelBoxForPoint does and uses the same text attributes as the drawing.
// Without a configuration isCommand is left untouched.
std::optional<QString> QZChannelDisplay::annotationTextAtPixel(const QPointF &pixel, bool &isCommand) const
{
    const auto config = m_doc.currentDisplayConfig();
    if (!config)
        return std::nullopt;
    const double z = m_options.zoom;
    return config->annotationTextAtPoint(QPointF(pixel.x() / z, boundsHeight() - pixel.y() / z),
                                         annotationAttributes(), isCommand);
}

// Renders the laid-out frame, at least one pixel each way so that the painter has something to
// work on. The white underneath shows through where the display's background colour is
// translucent.
QImage QZChannelDisplay::renderImage(Backdrop backdrop) const
{
    const QSize size = m_frameSize.toSize().expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(backdrop == Backdrop::None ? Qt::transparent : Qt::white);
    QPainter painter(&image);
    // The backdrop is passed to beginDrawing through a member, even though this method is const,
    // and is put back straight after. Two drawings of one display therefore must not overlap.
    m_backdrop = backdrop;
    draw(painter);
    m_backdrop = Backdrop::Display;
    return image;
}

// Draws one given cue on a transparent ground. While m_pageEntry is set, channelBoxContext takes
// that cue in place of the current one and live display is off; it must be reset afterwards or
// later drawings would still show the cue.
QImage QZChannelDisplay::renderPageImage(const std::shared_ptr<QZCue> &entry) const
{
    m_pageEntry = entry;
    QImage image = renderImage(Backdrop::None);
    m_pageEntry.reset();
    return image;
}

QByteArray QZChannelDisplay::webDisplayData() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so the picture is made with the display's backdrop.
    renderImage().save(&buffer, "JPEG", 90);
    return bytes;
}

} // namespace tessaline
