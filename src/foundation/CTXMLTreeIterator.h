#pragma once

#include "foundation/CTXMLObject.h"

#include <memory>

namespace tessaline {

// Walks the descendants of one element depth-first in document order, attribute
// children included, the element itself excluded. While the walk runs the
// element is cut from its parent so the walk ends there; finished() (or the
// destructor) gives the parent back.
//
// Owns: the root when constructed from a shared pointer. Touches: the walking
// cursors of the subtree and the root's parent link. Threads: the tree's thread;
// one walk per tree at a time.
class CTXMLTreeIterator
{
public:
    explicit CTXMLTreeIterator(CTXMLObject::Ptr object);
    // Walks an element the caller keeps alive for the whole walk.
    explicit CTXMLTreeIterator(CTXMLObject &object);
    ~CTXMLTreeIterator();
    CTXMLTreeIterator(const CTXMLTreeIterator &) = delete;
    CTXMLTreeIterator &operator=(const CTXMLTreeIterator &) = delete;

    static std::shared_ptr<CTXMLTreeIterator> CTXMLTreeIteratorWithObject(CTXMLObject::Ptr object);

    // The next element, nullptr at the end.
    CTXMLObject::Ptr next();
    void finished();

private:
    void begin();

    CTXMLObject *m_current = nullptr;
    CTXMLObject *m_root = nullptr;
    CTXMLObject::Ptr m_retainedRoot;
    CTXMLObject *m_saveParent = nullptr;
    bool m_running = false;
};

} // namespace tessaline
