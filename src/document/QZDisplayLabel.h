#pragma once

#include "document/QZDisplayAnnotation.h"

namespace tessaline {

// A text drawn over the layout; with a command it also acts as a button.
// Own attributes (font, colour) replace the display's when present.
// Main thread.
class QZDisplayLabel : public QZDisplayAnnotation
{
public:
    QZDisplayLabel();
    // The base fields, then "s", "cmd", the own colour's attributes and the font.
    explicit QZDisplayLabel(const CTXMLObject &xml);

    Ptr copy() const override;
    CTXMLObject::Ptr xmlobject() const override;
    void createAttributesWithColor() override;
    void updateAttributesWithFont(const QFont &font) override;
    void clearCustomColors() override;
    void drawWithAttributes(QPainter &painter, const QTransform &toDevice, const QZLabelTextAttributes &attributes,
                            const std::optional<CTColor> &defaultColor) const override;
    QRectF boundsWithAttributes(const QZLabelTextAttributes &attributes) const override;
    std::optional<QString> annotationTextAtPoint(const QPointF &point, const QZLabelTextAttributes &attributes,
                                                 bool &isCommand) const override;

    // Null for a label without text.
    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    const std::optional<QZLabelTextAttributes> &textAttributes() const { return m_textAttributes; }
    void setTextAttributes(const std::optional<QZLabelTextAttributes> &attributes) { m_textAttributes = attributes; }
    // Null for none.
    const QString &command() const { return m_command; }
    void setCommand(const QString &command) { m_command = command; }

private:
    const QZLabelTextAttributes &attributesFor(const QZLabelTextAttributes &given) const
    {
        return m_textAttributes ? *m_textAttributes : given;
    }

    QString m_text;
    std::optional<QZLabelTextAttributes> m_textAttributes;
    QString m_command;
};

} // namespace tessaline
