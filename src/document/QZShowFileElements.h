#pragma once

#include "foundation/CTXMLObject.h"

#include <QHash>
#include <QString>

namespace tessaline {

// Elements of the show file whose readers live elsewhere in the program and
// are not built yet (output profiles and state, effects, sequences, faders,
// MIDI and OSC actions, OSC destinations, table
// columns, the cue, group and sub lists): kept as read and written back
// unchanged in their slot, so that nothing saved is lost.
// Owns copies of the elements. Main thread.
class QZShowFileElements
{
public:
    // A copy of the element as read; nullptr when the file had none.
    CTXMLObject::Ptr copyOfElement(const QString &name) const;
    bool hasElement(const QString &name) const { return m_elements.contains(name); }
    // The element's text; null when the file had none.
    QString dataOfElement(const QString &name) const;
    void setElement(const QString &name, const CTXMLObject::Ptr &element);
    void removeElement(const QString &name) { m_elements.remove(name); }
    void clear() { m_elements.clear(); }

    // A deep copy of an element and all its children.
    static CTXMLObject::Ptr deepCopy(const CTXMLObject &element);

private:
    QHash<QString, CTXMLObject::Ptr> m_elements;
};

} // namespace tessaline
