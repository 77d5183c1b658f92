/*
 * Holds the ordered action list between the show's XML, a two-column table and message dispatch.
 * Reading replaces the whole list and writing builds a new element from it, so table edits reach
 * the document only when writeToDocument runs. Row arguments are checked against the current size,
 * and a bad row changes nothing or yields an empty value.
 */
#include "remote/QZOSCActions.h"

#include "document/QZCueDocument.h"

namespace tessaline {

QZOSCActions::QZOSCActions(const CTXMLObject &element)
{
    for (const auto &child : element.allChildrenWithIdent(QString::fromLatin1(QZOSCAction::kElement)))
        m_actions.emplace_back(*child);
}

CTXMLObject::Ptr QZOSCActions::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QString::fromLatin1(kElement));
    for (const auto &action : m_actions)
        action.addXMLObjectTo(*element);
    return element;
}

void QZOSCActions::readFromDocument(QZCueDocument &document)
{
    // A document without the element empties the list, so actions read from another show don't
    // stay behind.
    if (const auto element = document.fileElements().copyOfElement(QString::fromLatin1(kElement)))
        *this = QZOSCActions(*element);
    else
        m_actions.clear();
}

void QZOSCActions::writeToDocument(QZCueDocument &document) const
{
    document.fileElements().setElement(QString::fromLatin1(kElement), xmlobject());
}

QZOSCAction &QZOSCActions::addNewOSCAction()
{
    m_actions.emplace_back(QString(), QLatin1String(""));
    // The reference holds only until the list next changes, since the vector may move its
    // elements.
    return m_actions.back();
}

void QZOSCActions::deleteOSCActionAtIndex(int index)
{
    if (isRow(index))
        m_actions.erase(m_actions.begin() + index);
}

void QZOSCActions::moveActionAtIndexToIndex(int from, int to)
{
    // The target may equal the count, which means after the last row; the source must be an
    // existing row.
    if (!isRow(from) || to < 0 || to > numberOfActions())
        return;
    // Moved out first, because the erase destroys the element in its slot.
    QZOSCAction action = std::move(m_actions[size_t(from)]);
    m_actions.erase(m_actions.begin() + from);
    // The erase shifted later rows down by one. Moving row 0 to 3 in A B C D inserts at 2 and
    // gives B C A D; a target of from or from + 1 leaves the order unchanged.
    if (to > from)
        --to;
    m_actions.insert(m_actions.begin() + to, std::move(action));
}

std::vector<QZOSCAction> QZOSCActions::actionsMatchingMessage(const QZOSCMessage &message) const
{
    // Collects every match rather than stopping at the first, so one message can fire several
    // actions.
    std::vector<QZOSCAction> matching;
    for (const auto &action : m_actions)
        if (action.matchesOSCMessage(message))
            matching.push_back(action);
    return matching;
}

QVariant QZOSCActions::objectValueForTableColumnRow(const QString &column, int row) const
{
    if (!isRow(row))
        return {};
    if (column == QLatin1String("address"))
        return m_actions[size_t(row)].addressPatternString();
    if (column == QLatin1String("cmd"))
        return m_actions[size_t(row)].command();
    return {};
}

void QZOSCActions::setObjectValueForTableColumnRow(const QString &value, const QString &column, int row)
{
    if (!isRow(row))
        return;
    // The text is split into parts again, so the cell then shows the rejoined address, which may
    // differ from what was typed. An unknown column is ignored.
    if (column == QLatin1String("address"))
        m_actions[size_t(row)].setAddressPatternWithString(value);
    else if (column == QLatin1String("cmd"))
        m_actions[size_t(row)].setCommand(value);
}

const QStringList &QZOSCActions::commandChoices()
{
    // Built on the first call and kept, so the returned reference stays valid. Entries such as
    // "SUB-" are beginnings to be completed; setCommand accepts other texts too.
    static const QStringList choices = {
        QStringLiteral("GO"),          QStringLiteral("BACK"),       QStringLiteral("HOLD"),
        QStringLiteral("STOP"),        QStringLiteral("PANIC"),      QStringLiteral("SUB-"),
        QStringLiteral("1@%p"),        QStringLiteral("master@%p"),  QStringLiteral("manual@%p"),
        QStringLiteral("CCIntensity"), QStringLiteral("CCPan"),      QStringLiteral("CCTilt"),
        QStringLiteral("CCBeam"),      QStringLiteral("CCIris"),     QStringLiteral("CCFrame"),
        QStringLiteral("UNMARK"),      QStringLiteral("LIVE"),       QStringLiteral("CLEARSUBS"),
        QStringLiteral("EFXstart:"),   QStringLiteral("EFXstop:"),   QStringLiteral("EFXstep:"),
        QStringLiteral("EFXclear:"),   QStringLiteral("EFXmaster:"), QStringLiteral("EFXsubmaster:"),
        QStringLiteral("EFXrate:"),    QStringLiteral("SEQStart:"),  QStringLiteral("SEQStop:"),
        QStringLiteral("QuickGO"),     QStringLiteral("QuickBACK")};
    return choices;
}

} // namespace tessaline
