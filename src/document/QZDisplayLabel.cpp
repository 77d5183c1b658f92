/*
 * Reads, writes, draws and hit-tests a text label. Drawing and hit-testing share
 * boundsWithAttributes(), so the area that answers for a point follows the font in use: the
 * label's own attributes when it has them, the caller's otherwise. Null and empty strings differ
 * throughout: a null command means no command, while an empty one still counts.
 */
#include "document/QZDisplayLabel.h"

#include <QPainter>
#include <QTransform>

namespace tessaline {

QZDisplayLabel::QZDisplayLabel() : m_text(QStringLiteral(""))
{
    m_type = kLabelType;
}

QZDisplayLabel::QZDisplayLabel(const CTXMLObject &xml)
{
    readBaseXML(xml);
    // Set after the base fields are read, so the type is that of a label whatever the XML held.
    m_type = kLabelType;
    // An element without data gives an empty string, not null, so its presence survives reading
    // and writing.
    if (const auto text = xml.oneChildWithIdent(QStringLiteral("s")))
        m_text = text->data().isNull() ? QStringLiteral("") : text->data();
    if (const auto command = xml.oneChildWithIdent(QStringLiteral("cmd")))
        m_command = command->data().isNull() ? QStringLiteral("") : command->data();
    // The colour comes before the font: createAttributesWithColor() replaces the attributes whole,
    // with the standard label font, and would discard a font set earlier. The font update below
    // keeps the colour.
    if (color())
        createAttributesWithColor();
    const auto name = xml.oneChildWithIdent(QStringLiteral("fn"));
    const auto size = xml.oneChildWithIdent(QStringLiteral("fs"));
    const double pointSize = size ? double(size->floatData()) : QZLabelTextAttributes::kLabelFontSize;
    if (name) {
        const auto named = QZLabelTextAttributes::fontWithNameSize(name->data(), pointSize);
        updateAttributesWithFont(named ? *named : QZLabelTextAttributes::labelFontOfSize(pointSize));
    } else if (size) {
        updateAttributesWithFont(QZLabelTextAttributes::labelFontOfSize(pointSize));
    }
}

QZDisplayAnnotation::Ptr QZDisplayLabel::copy() const
{
    auto label = std::make_shared<QZDisplayLabel>(*this);
    // A label typed as such with a colour but no attributes gets them made.
    if (!m_textAttributes && m_type == kLabelType && color())
        label->createAttributesWithColor();
    return label;
}

CTXMLObject::Ptr QZDisplayLabel::xmlobject() const
{
    auto xml = QZDisplayAnnotation::xmlobject();
    // A null text ends the element here, so the command and font are not written either.
    if (m_text.isNull())
        return xml;
    xml->addChildWithIdentData(QStringLiteral("s"), m_text);
    xml->addChildWithIdentIfNonNullData(QStringLiteral("cmd"), m_command);
    if (m_textAttributes) {
        const QFont &font = m_textAttributes->font();
        // Size and family are written only where they differ from the standard label font,
        // matching what the constructor falls back to: another family at the standard size writes
        // "fn" alone.
        if (font.pointSizeF() != QZLabelTextAttributes::kLabelFontSize)
            xml->addChildWithIdentFloatData(QStringLiteral("fs"), float(font.pointSizeF()));
        if (font.family() != QZLabelTextAttributes::labelFontOfSize().family())
            xml->addChildWithIdentData(QStringLiteral("fn"), font.family());
    }
    return xml;
}

void QZDisplayLabel::createAttributesWithColor()
{
    m_textAttributes = QZLabelTextAttributes(QZLabelTextAttributes::labelFontOfSize(), color());
}

void QZDisplayLabel::updateAttributesWithFont(const QFont &font)
{
    if (!m_textAttributes)
        m_textAttributes = QZLabelTextAttributes(font, CTColor::colorWithCalibratedRed(1, 1, 1));
    m_textAttributes->setFont(font);
}

void QZDisplayLabel::clearCustomColors()
{
    QZDisplayAnnotation::clearCustomColors();
    // This drops the label's own font along with its colour, so it draws with the display's
    // attributes again.
    m_textAttributes.reset();
}

void QZDisplayLabel::drawWithAttributes(QPainter &painter, const QTransform &toDevice,
                                        const QZLabelTextAttributes &attributes, const std::optional<CTColor> &) const
{
    if (m_text.isEmpty())
        return;
    const QZLabelTextAttributes &used = attributesFor(attributes);
    painter.save();
    painter.setFont(used.font());
    painter.setPen(used.foregroundColor() ? used.foregroundColor()->toQColor() : QColor(Qt::black));
    // Only the rectangle goes through toDevice; the font keeps its own size.
    painter.drawText(toDevice.mapRect(boundsWithAttributes(attributes)), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    painter.restore();
}

QRectF QZDisplayLabel::boundsWithAttributes(const QZLabelTextAttributes &attributes) const
{
    return QRectF(location(), attributesFor(attributes).sizeOfText(m_text));
}

std::optional<QString> QZDisplayLabel::annotationTextAtPoint(const QPointF &point,
                                                             const QZLabelTextAttributes &attributes,
                                                             bool &isCommand) const
{
    const QRectF bounds = boundsWithAttributes(attributes);
    // The edges at the smaller x and y belong to the label, the others do not.
    if (point.x() < bounds.left() || point.x() >= bounds.right() || point.y() < bounds.top() ||
        point.y() >= bounds.bottom())
        return std::nullopt;
    // The command takes precedence over the text. isCommand is only ever set to true here, so the
    // caller must clear it beforehand.
    if (!m_command.isNull()) {
        isCommand = true;
        return m_command;
    }
    if (m_text.isNull())
        return std::nullopt;
    return m_text;
}

} // namespace tessaline
