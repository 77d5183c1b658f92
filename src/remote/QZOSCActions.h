#pragma once

#include "foundation/CTXMLObject.h"
#include "remote/QZOSCAction.h"

#include <QStringList>
#include <QVariant>

#include <vector>

// A show's ordered list of user OSC actions: kept in the show file as
// "osc_actions" (and in "qzosc" files with the same root), edited as a
// two-column table ("address", "cmd"), and searched last when a message
// arrives.
// Threads: main thread only (received messages reach the shows there), so
// the list needs no lock; the dispatch fires copies of the matching actions,
// so an edit during a firing changes nothing under it.
namespace tessaline {

class QZCueDocument;

class QZOSCActions
{
public:
    static constexpr char kElement[] = "osc_actions";

    QZOSCActions() = default;
    explicit QZOSCActions(const CTXMLObject &element);
    CTXMLObject::Ptr xmlobject() const;
    // The show keeps the element: read it from and store it in the show.
    void readFromDocument(QZCueDocument &document);
    void writeToDocument(QZCueDocument &document) const;

    const std::vector<QZOSCAction> &actions() const { return m_actions; }
    void setActions(std::vector<QZOSCAction> actions) { m_actions = std::move(actions); }
    int numberOfActions() const { return int(m_actions.size()); }

    QZOSCAction &addNewOSCAction();
    void deleteOSCActionAtIndex(int index);
    // Takes the action out and inserts it at to, or at to - 1 when to is after from.
    void moveActionAtIndexToIndex(int from, int to);
    // Copies of the actions whose address the message matches, in list order.
    std::vector<QZOSCAction> actionsMatchingMessage(const QZOSCMessage &message) const;

    // The table.
    int numberOfRows() const { return numberOfActions(); }
    QVariant objectValueForTableColumnRow(const QString &column, int row) const;
    void setObjectValueForTableColumnRow(const QString &value, const QString &column, int row);
    // The commands the command cell offers, in order.
    static const QStringList &commandChoices();

private:
    bool isRow(int row) const { return row >= 0 && row < numberOfActions(); }

    std::vector<QZOSCAction> m_actions;
};

} // namespace tessaline
