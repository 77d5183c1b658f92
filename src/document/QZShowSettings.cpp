/*
 * Changes show settings undoably, takes them over from another show and reads the show texts from
 * a root element. The undoable setters share one template that registers the old value, stores the
 * new one and calls the handler; taking over values or reading them skips both undo and handler.
 */
#include "document/QZShowSettings.h"

#include "foundation/CTXMLObject.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"

#include <algorithm>
#include <utility>

namespace tessaline {

// A new show has no title, venue or designer: the headings of its pages,
// prints and exports say nothing until the operator names them.
QZShowSettings::QZShowSettings(CTUndoManager *undoManager)
    : m_undoManager(undoManager), m_show(QStringLiteral("")), m_venue(QStringLiteral("")),
      m_designer(QStringLiteral(""))
{
}

QZShowSettings::~QZShowSettings()
{
    // Registered undos hold a pointer to this object.
    if (m_undoManager)
        m_undoManager->removeAllActionsWithTarget(this);
}

void QZShowSettings::takeValuesFrom(QZShowSettings &other)
{
    if (&other == this)
        return;
    // The move assignment below replaces every member, the undo manager and handler included, so
    // both are set aside first and put back after.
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

template <typename T>
void QZShowSettings::setUndoableField(T QZShowSettings::*field, T value)
{
    // The old value is captured before the field is overwritten. The undo runs this same function,
    // so it registers the value it replaces in turn.
    if (m_undoManager)
        m_undoManager->registerUndoWithTarget(this, [this, field, old = this->*field] { setUndoableField(field, old); });
    this->*field = std::move(value);
    changed();
}

void QZShowSettings::setUndoableShow(const QString &text)
{
    setUndoableField(&QZShowSettings::m_show, text);
}

void QZShowSettings::setUndoableVenue(const QString &text)
{
    setUndoableField(&QZShowSettings::m_venue, text);
}

void QZShowSettings::setUndoableDesigner(const QString &text)
{
    setUndoableField(&QZShowSettings::m_designer, text);
}

void QZShowSettings::setUndoableCueListRowHeight(float height)
{
    setUndoableField(&QZShowSettings::m_cuelist_rowheight, height);
}

void QZShowSettings::setUndoableCueListLeftMargin(float margin)
{
    setUndoableField(&QZShowSettings::m_cuelist_leftmargin, margin);
}

void QZShowSettings::setUndoableTrackSheetCueColumnAfterColumns(float columns)
{
    // Clamped as 64 bits before narrowing to the field's 32: -3 gives 0 and 2000000 gives 1048576.
    setUndoableField(&QZShowSettings::m_tracksheet_cuecolumnevery,
                     qint32(std::clamp<qint64>(truncateToInt64(columns), 0, 1 << 20)));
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
