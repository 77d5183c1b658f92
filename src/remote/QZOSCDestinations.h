#pragma once

#include "foundation/CTXMLObject.h"
#include "remote/QZOSCDestination.h"

#include <QStringList>
#include <QVariant>

#include <vector>

// A show's table of named OSC destinations: read from and written to the
// show's "osc_destinations" element, edited with undo (add, insert, remove)
// and as a three-column table ("name", "ip", "port"). Backup consoles are the
// entries labelled "extShowControl" and "extShowControl2"; one that names this
// very computer is read back as "disabled", so a show copied to its backup
// never makes the backup control itself. Threads: main thread only.
namespace tessaline {

class CTUndoManager;
class QZCueDocument;

inline constexpr char ExtShowControlLabel[] = "extShowControl";
inline constexpr char ExtShowControl2Label[] = "extShowControl2";

class QZOSCDestinations
{
public:
    static constexpr char kElement[] = "osc_destinations";

    const std::vector<QZOSCDestination::Ptr> &destinations() const { return m_destinations; }
    void setDestinations(const std::vector<QZOSCDestination::Ptr> &destinations) { m_destinations = destinations; }

    // localAddresses: this computer's IPv4 addresses (every interface).
    void readFromXMLObject(const CTXMLObject &element, const QStringList &localAddresses);
    void readFromXMLObject(const CTXMLObject &element);
    CTXMLObject::Ptr xmlobject() const;
    // The show keeps the element; these read it from and store it in the show.
    void readFromDocument(QZCueDocument &document);
    void writeToDocument(QZCueDocument &document) const;

    // A label, or "host:port" (a new entry not in the table); nullptr when none.
    QZOSCDestination::Ptr destinationForString(const QString &text) const;
    // Sends the text to every backup console, through the shared OSC sender.
    void sendExternalShowControlMessage(const QString &text) const;

    void addNewDestination(CTUndoManager &undo);
    void addBackupConsoleOSCDestination(CTUndoManager &undo);
    void insertDestinationAtIndexUndoManager(const QZOSCDestination::Ptr &destination, int index, CTUndoManager &undo);
    void removeDestinationAtIndexUndoManager(int index, CTUndoManager &undo);

    int numberOfRows() const { return int(m_destinations.size()); }
    QVariant objectValueForTableColumnRow(const QString &column, int row) const;
    void setObjectValueForTableColumnRow(const QVariant &value, const QString &column, int row);

private:
    std::vector<QZOSCDestination::Ptr> m_destinations;
};

} // namespace tessaline
