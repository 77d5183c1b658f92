/*
 * Turns annotation XML into objects and back. The factory looks only at the "t" child to choose
 * the class; the shared position, width and colour go through readBaseXML and xmlobject, which
 * must agree on element names and on the defaults for omitted ones. An unknown or missing type
 * yields null, which callers have to skip.
 */
#include "document/QZDisplayAnnotation.h"

#include "document/QZDisplayLabel.h"
#include "document/QZDisplayLine.h"
#include "patch/QZColorEntry.h"

namespace tessaline {

QZDisplayAnnotation::Ptr QZDisplayAnnotation::displayAnnotationWithXMLObject(const CTXMLObject &xml)
{
    const auto type = xml.oneChildWithIdent(QStringLiteral("t"));
    if (!type)
        return nullptr;
    switch (type->intData()) {
    case kLabelType:
        return std::make_shared<QZDisplayLabel>(xml);
    case kLineType:
        return std::make_shared<QZDisplayLine>(xml);
    default:
        return nullptr;
    }
}

QZDisplayAnnotation::Ptr QZDisplayAnnotation::copy() const
{
    // The copy constructor is protected, so make_shared could not reach it. This makes a plain
    // base object; a subclass must override copy to keep its own part.
    return std::shared_ptr<QZDisplayAnnotation>(new QZDisplayAnnotation(*this));
}

void QZDisplayAnnotation::readBaseXML(const CTXMLObject &xml)
{
    const auto x = xml.oneChildWithIdent(QStringLiteral("x"));
    const auto y = xml.oneChildWithIdent(QStringLiteral("y"));
    m_location = QPointF(x ? x->floatData() : 0.0f, y ? y->floatData() : 0.0f);
    const auto width = xml.oneChildWithIdent(QStringLiteral("sw"));
    // A missing width means 1, which is why xmlobject can leave out a width of exactly 1.
    m_gsize = width ? double(width->floatData()) : 1.0;
    const auto color = xml.oneChildWithIdent(QStringLiteral("fc"));
    m_color = color ? QZColorEntry::colorWithString(color->data()) : std::nullopt;
}

CTXMLObject::Ptr QZDisplayAnnotation::xmlobject() const
{
    auto xml = CTXMLObject::objectWithIdent(QString::fromLatin1(DisplayAnnotationElement));
    xml->addChildWithIdentIntData(QStringLiteral("t"), int(m_type));
    xml->addChildWithIdentFloatData(QStringLiteral("x"), float(m_location.x()));
    xml->addChildWithIdentFloatData(QStringLiteral("y"), float(m_location.y()));
    if (m_gsize != 1.0)
        xml->addChildWithIdentFloatData(QStringLiteral("sw"), float(m_gsize));
    if (m_color)
        xml->addChildWithIdentData(QStringLiteral("fc"), QZColorEntry::stringWithColor(m_color));
    return xml;
}

} // namespace tessaline
