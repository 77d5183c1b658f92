/*
 * Walks a subtree through the elements' own cursors: begin() resets the root's cursor and detaches
 * the root from its parent, each next() calls getChild() on the element handed out last, and
 * finished() restores the link.
 */
#include "foundation/CTXMLTreeIterator.h"

namespace tessaline {

CTXMLTreeIterator::CTXMLTreeIterator(CTXMLObject::Ptr object)
    : m_root(object.get())
    , m_retainedRoot(std::move(object))
{
    begin();
}

CTXMLTreeIterator::CTXMLTreeIterator(CTXMLObject &object)
    : m_root(&object)
{
    begin();
}

CTXMLTreeIterator::~CTXMLTreeIterator()
{
    finished();
}

std::shared_ptr<CTXMLTreeIterator> CTXMLTreeIterator::CTXMLTreeIteratorWithObject(CTXMLObject::Ptr object)
{
    return std::make_shared<CTXMLTreeIterator>(std::move(object));
}

void CTXMLTreeIterator::begin()
{
    if (m_root == nullptr)
        return;
    m_root->resetCurrent();
    m_current = m_root;
    m_saveParent = m_root->parent();
    m_root->setParent(nullptr);
    m_running = true;
}

CTXMLObject::Ptr CTXMLTreeIterator::next()
{
    if (!m_running || m_current == nullptr)
        return nullptr;
    CTXMLObject::Ptr element = m_current->getChild();
    m_current = element.get();
    return element;
}

void CTXMLTreeIterator::finished()
{
    // Lets the destructor follow an explicit finished() without overwriting the parent a second
    // time.
    if (!m_running)
        return;
    m_running = false;
    // The link goes back before the reset below, which may drop the last reference to the root.
    m_root->setParent(m_saveParent);
    m_saveParent = nullptr;
    m_current = nullptr;
    m_retainedRoot.reset();
}

} // namespace tessaline
