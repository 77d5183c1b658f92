/*
 * Holds the rows as shared entries, loads and stores them as one element, and finds or sends to
 * them by label. Loading replaces the table and disables this computer's own entry on the way. The
 * two add methods go through the insert method; insert and remove each register the other as their
 * undo. Cell edits change the shared entry in place and register no undo here.
 */
#include "remote/QZOSCDestinations.h"

#include "document/QZCueDocument.h"
#include "platform/CTNumberText.h"
#include "foundation/QZNetworkIPv4Notifier.h"
#include "platform/CTUndoManager.h"
#include "remote/QZOSCSenderInterface.h"

namespace tessaline {

void QZOSCDestinations::readFromXMLObject(const CTXMLObject &element)
{
    readFromXMLObject(element, localIPv4AddressStrings());
}

void QZOSCDestinations::readFromXMLObject(const CTXMLObject &element, const QStringList &localAddresses)
{
    m_destinations.clear();
    for (const auto &out : element.allChildrenWithIdent(QStringLiteral("out"))) {
        auto d = QZOSCDestination::destinationWithXMLObject(*out);
        // Sends look entries up by label, so the new label alone takes the entry out of them.
        // Address and port stay, and the next xmlobject writes "disabled" as the name.
        if (d->label() == QLatin1String(ExtShowControlLabel) && localAddresses.contains(d->ipaddress()))
            d->setLabel(QStringLiteral("disabled"));
        m_destinations.push_back(std::move(d));
    }
}

CTXMLObject::Ptr QZOSCDestinations::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QString::fromLatin1(kElement));
    for (const auto &d : m_destinations)
        element->adoptChild(d->xmlobject());
    return element;
}

void QZOSCDestinations::readFromDocument(QZCueDocument &document)
{
    // A show without the element empties the table, so rows read earlier do not stay behind.
    if (const auto element = document.fileElements().copyOfElement(QString::fromLatin1(kElement)))
        readFromXMLObject(*element);
    else
        m_destinations.clear();
}

void QZOSCDestinations::writeToDocument(QZCueDocument &document) const
{
    document.fileElements().setElement(QString::fromLatin1(kElement), xmlobject());
}

QZOSCDestination::Ptr QZOSCDestinations::destinationForString(const QString &text) const
{
    // The first colon anywhere makes the text an address, and labels are then not searched:
    // "desk:8000" gives a new unlabelled entry with host "desk" and port 8000, ":8000" gives
    // nullptr. Without a colon the first row with exactly this label wins.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        for (const auto &d : m_destinations) {
            if (d->label() == text)
                return d;
        }
        return nullptr;
    }
    const QString host = text.left(colon);
    if (host.isEmpty())
        return nullptr;
    return QZOSCDestination::destinationWithLabelAddressPort(QString(), host, intValue(QStringView(text).mid(colon + 1)));
}

void QZOSCDestinations::sendExternalShowControlMessage(const QString &text) const
{
    const auto sender = QZOSCSenderInterface::sharedOSCSenderInterface();
    if (!sender)
        return;
    // Rows with the first label are served before those with the second, and rows that share a
    // label each get the text.
    for (const char *label : {ExtShowControlLabel, ExtShowControl2Label}) {
        for (const auto &d : m_destinations) {
            if (d->label() == QLatin1String(label))
                sender->sendToDestinationString(*d, text);
        }
    }
}

void QZOSCDestinations::addNewDestination(CTUndoManager &undo)
{
    insertDestinationAtIndexUndoManager(QZOSCDestination::destinationWithLabel(QStringLiteral("new")), numberOfRows(), undo);
}

void QZOSCDestinations::addBackupConsoleOSCDestination(CTUndoManager &undo)
{
    insertDestinationAtIndexUndoManager(QZOSCDestination::destinationWithLabel(QString::fromLatin1(ExtShowControlLabel)),
                                        numberOfRows(), undo);
}

void QZOSCDestinations::insertDestinationAtIndexUndoManager(const QZOSCDestination::Ptr &destination, int index,
                                                            CTUndoManager &undo)
{
    // An index equal to the row count is valid and appends. A refused call returns before the
    // registration, so it leaves no empty undo step.
    if (!destination || index < 0 || index > numberOfRows())
        return;
    undo.registerUndoWithTarget(this, [this, index, &undo] { removeDestinationAtIndexUndoManager(index, undo); });
    m_destinations.insert(m_destinations.begin() + index, destination);
}

void QZOSCDestinations::removeDestinationAtIndexUndoManager(int index, CTUndoManager &undo)
{
    if (index < 0 || index >= numberOfRows())
        return;
    // Taken before the erase: the closure's copy of the pointer keeps the entry alive, so undo
    // puts back the same object and not a new one.
    const QZOSCDestination::Ptr removed = m_destinations[std::size_t(index)];
    undo.registerUndoWithTarget(this, [this, removed, index, &undo] {
        insertDestinationAtIndexUndoManager(removed, index, undo);
    });
    m_destinations.erase(m_destinations.begin() + index);
}

QVariant QZOSCDestinations::objectValueForTableColumnRow(const QString &column, int row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    const QZOSCDestination &d = *m_destinations[std::size_t(row)];
    if (column == QLatin1String("name"))
        return d.label();
    if (column == QLatin1String("ip"))
        return d.ipaddress();
    if (column == QLatin1String("port"))
        return stringWithFormat("%i", d.port());
    return {};
}

void QZOSCDestinations::setObjectValueForTableColumnRow(const QVariant &value, const QString &column, int row)
{
    if (row < 0 || row >= numberOfRows())
        return;
    // A reference into the shared entry, so whoever else holds its pointer sees the edit too. An
    // unknown column changes nothing.
    QZOSCDestination &d = *m_destinations[std::size_t(row)];
    const QString text = value.toString();
    if (column == QLatin1String("name"))
        d.setLabel(text);
    else if (column == QLatin1String("ip"))
        d.setIpaddress(text);
    else if (column == QLatin1String("port"))
        d.setPort(intValue(text));
}

} // namespace tessaline
