#pragma once

#include "foundation/CTXMLObject.h"

#include <QHash>
#include <QString>

#include <functional>

namespace tessaline {

// Elements of the show file whose readers live elsewhere in the program and
// are not built yet (output profiles and state, effects, sequences, faders,
// MIDI and OSC actions, OSC destinations, table
// columns, the cue, group and sub lists): kept as read and written back
// unchanged in their slot, so that nothing saved is lost.
// A list that reads its element elsewhere (playback's effects, sequences and
// faders) installs a source, which then answers the element to write in place
// of the copy kept as read.
// Owns copies of the elements. Main thread.
class QZShowFileElements
{
public:
    using Source = std::function<CTXMLObject::Ptr()>;

    // The source's element when one is installed, else a copy of the element
    // as read; nullptr when there is none.
    CTXMLObject::Ptr copyOfElement(const QString &name) const;
    // A copy of the element as read, whatever source is installed.
    CTXMLObject::Ptr copyOfElementAsRead(const QString &name) const;
    // nullptr removes the source.
    void setElementSource(const QString &name, Source source);
    bool hasElement(const QString &name) const { return m_elements.contains(name); }
    // The element's text; null when the file had none.
    QString dataOfElement(const QString &name) const;
    void setElement(const QString &name, const CTXMLObject::Ptr &element);
    void removeElement(const QString &name) { m_elements.remove(name); }
    // Forgets the elements read; the sources stay.
    void clear() { m_elements.clear(); }
    // Takes the elements read into another show, keeping this one's sources.
    void takeElementsFrom(QZShowFileElements &other) { std::swap(m_elements, other.m_elements); }

    // A deep copy of an element and all its children.
    static CTXMLObject::Ptr deepCopy(const CTXMLObject &element);

private:
    QHash<QString, CTXMLObject::Ptr> m_elements;
    QHash<QString, Source> m_sources;
};

} // namespace tessaline
