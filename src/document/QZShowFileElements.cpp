/*
 * Stores private copies of show file elements by name and hands them out again. Elements are
 * copied on the way in and on the way out, so callers do not share a tree with the store; an
 * installed source is asked instead and its element is passed on uncopied.
 */
#include "document/QZShowFileElements.h"

#include <vector>

namespace tessaline {

CTXMLObject::Ptr QZShowFileElements::copyOfElement(const QString &name) const
{
    // A source's answer is final: its nullptr does not fall back to the copy as read.
    if (const auto source = m_sources.constFind(name); source != m_sources.constEnd())
        return (*source)();
    return copyOfElementAsRead(name);
}

void QZShowFileElements::setElementSource(const QString &name, Source source)
{
    if (source)
        m_sources.insert(name, std::move(source));
    else
        m_sources.remove(name);
}

CTXMLObject::Ptr QZShowFileElements::copyOfElementAsRead(const QString &name) const
{
    const auto found = m_elements.constFind(name);
    return found == m_elements.constEnd() || !*found ? nullptr : deepCopy(**found);
}

QString QZShowFileElements::dataOfElement(const QString &name) const
{
    const auto found = m_elements.constFind(name);
    return found == m_elements.constEnd() || !*found ? QString() : (*found)->data();
}

void QZShowFileElements::setElement(const QString &name, const CTXMLObject::Ptr &element)
{
    if (element)
        m_elements.insert(name, deepCopy(*element));
    else
        m_elements.remove(name);
}

CTXMLObject::Ptr QZShowFileElements::deepCopy(const CTXMLObject &element)
{
    // Iterative, so that a deeply nested element cannot exhaust the stack.
    auto copy = CTXMLObject::objectWithIdent(element.ident());
    // Each pair is a source element and its still empty copy. Children are added to their parent
    // in order, so taking pairs from the back changes only the order of the work.
    std::vector<std::pair<const CTXMLObject *, CTXMLObject *>> pending{{&element, copy.get()}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->setData(from->data());
        to->setIsAttribute(from->isAttribute());
        for (const auto &child : from->children()) {
            auto childCopy = to->addChildWithIdent(child->ident());
            pending.emplace_back(child.get(), childCopy.get());
        }
    }
    return copy;
}

} // namespace tessaline
