#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tessaline {

class CTXMLObject;

// The text form of a CTXMLObject tree: no indentation, one element per line,
// the five entities escaped. It measures the text first and then writes it
// into one buffer of the right size, as UTF-16 or straight as UTF-8, so a
// show-sized tree costs one allocation rather than a chain of ever larger ones.
//
// Owns nothing; reads the tree. Threads: the tree's thread.
class CTXMLTextWriter
{
public:
    // A null doc type writes the prolog before an element without parent;
    // CTXMLObject::NoPrologDocType writes none; another text writes the prolog
    // and that line. withProlog false writes the element alone.
    static void appendTo(QString &out, const CTXMLObject &element, bool withProlog, const QString &docType);
    static QByteArray utf8(const CTXMLObject &element, bool withProlog, const QString &docType);

    // One pass with the same result as replacing "&", "<", ">", "'" and the
    // double quote in that order.
    static void appendEscaped(QString &out, QStringView text);
};

} // namespace tessaline
