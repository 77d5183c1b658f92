#include "document/QZShowSettings.h"

#include "foundation/CTXMLObject.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"

#include <algorithm>

namespace tessaline {

namespace {
// The program's texts for a new show's information.
const QString kDefaultShow = QStringLiteral("Show Title");
const QString kDefaultVenue = QStringLiteral("Venue");
const QString kDefaultDesigner = QStringLiteral("Lighting Designer");
} // namespace

QZShowSettings::QZShowSettings(CTUndoManager *undoManager)
    : m_undoManager(undoManager), m_show(kDefaultShow), m_venue(kDefaultVenue), m_designer(kDefaultDesigner)
{
}

QZShowSettings::~QZShowSettings()
{
    if (m_undoManager)
        m_undoManager->removeAllActionsWithTarget(this);
}

void QZShowSettings::takeValuesFrom(QZShowSettings &other)
{
    if (&other == this)
        return;
    CTUndoManager *undoManager = m_undoManager;
    auto handler = std::move(m_changed);
    *this = std::move(other);
    m_undoManager = undoManager;
    m_changed = std::move(handler);
}

void QZShowSettings::changed()
{
    if (m_changed)
        m_changed();
}

void QZShowSettings::setUndoableShow(const QString &text)
{
    if (m_undoManager)
        m_undoManager->registerUndoWithTarget(this, [this, old = m_show] { setUndoableShow(old); });
    m_show = text;
    changed();
}

void QZShowSettings::setUndoableVenue(const QString &text)
{
    if (m_undoManager)
        m_undoManager->registerUndoWithTarget(this, [this, old = m_venue] { setUndoableVenue(old); });
    m_venue = text;
    changed();
}

void QZShowSettings::setUndoableDesigner(const QString &text)
{
    if (m_undoManager)
        m_undoManager->registerUndoWithTarget(this, [this, old = m_designer] { setUndoableDesigner(old); });
    m_designer = text;
    changed();
}

void QZShowSettings::setUndoableCueListRowHeight(float height)
{
    if (m_undoManager)
        m_undoManager->registerUndoWithTarget(this, [this, old = m_cuelist_rowheight] { setUndoableCueListRowHeight(old); });
    m_cuelist_rowheight = height;
    changed();
}

void QZShowSettings::setUndoableCueListLeftMargin(float margin)
{
    if (m_undoManager)
        m_undoManager->registerUndoWithTarget(this,
                                              [this, old = m_cuelist_leftmargin] { setUndoableCueListLeftMargin(old); });
    m_cuelist_leftmargin = margin;
    changed();
}

void QZShowSettings::setUndoableTrackSheetCueColumnAfterColumns(float columns)
{
    if (m_undoManager)
        m_undoManager->registerUndoWithTarget(this, [this, old = float(m_tracksheet_cuecolumnevery)] {
            setUndoableTrackSheetCueColumnAfterColumns(old);
        });
    m_tracksheet_cuecolumnevery = qint32(std::clamp<qint64>(truncateToInt64(columns), 0, 1 << 20));
    changed();
}

void QZShowSettings::takeShowInfoFromXMLObject(const CTXMLObject &root)
{
    if (const auto text = root.oneChildWithIdent(QStringLiteral("show")))
        setShow(text->data());
    if (const auto text = root.oneChildWithIdent(QStringLiteral("venue")))
        setVenue(text->data());
    if (const auto text = root.oneChildWithIdent(QStringLiteral("ld")))
        setDesigner(text->data());
}

} // namespace tessaline
