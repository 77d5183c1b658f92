/*
 * Exercises a table of OSC destinations, each a label, an address and a port, from loading it to
 * sending through it. Rows are built directly, read from XML or a show document, or edited by
 * column name, then checked by index, by lookup text or by the datagrams that reach an in-memory
 * wire. Undo is driven from outside: the caller passes the undo manager and decides what forms one
 * group. The sending test also needs the shared sender, which must be set up before the send and
 * closed afterwards.
 */
#include "document/QZCueDocument.h"
#include "platform/CTError.h"
#include "platform/CTUndoManager.h"
#include "platform/MemoryDatagramSocket.h"
#include "remote/QZOSCDestinations.h"
#include "remote/QZOSCSenderInterface.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

CTXMLObject::Ptr outElement(const char *name, const char *ip, int port)
{
    return QZOSCDestination::destinationWithLabelAddressPort(QString::fromLatin1(name), QString::fromLatin1(ip), port)
        ->xmlobject();
}

TEST(QZOSCDestinations, BackupConsoleNamingThisComputerIsReadAsDisabled)
{
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("osc_destinations"));
    element->adoptChild(outElement("extShowControl", "127.0.0.1", 53000));
    element->adoptChild(outElement("extShowControl", "10.0.0.8", 53000));
    auto bare = element->addChildWithIdent(QStringLiteral("out")); // no name, ip or port
    Q_UNUSED(bare);
    QZOSCDestinations table;
    table.readFromXMLObject(*element); // this computer's real addresses, loopback included
    ASSERT_EQ(table.numberOfRows(), 3);
    EXPECT_EQ(table.destinations()[0]->label(), "disabled");
    EXPECT_EQ(table.destinations()[1]->label(), "extShowControl");
    EXPECT_EQ(table.destinations()[2]->label(), "");
    EXPECT_TRUE(table.destinations()[2]->ipaddress().isNull());
    EXPECT_EQ(table.destinations()[2]->port(), 0);
}

TEST(QZOSCDestinations, KeptWithTheShowThroughSaveAndOpen)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    QZOSCDestinations table;
    table.readFromDocument(doc);
    EXPECT_EQ(table.numberOfRows(), 0);
    CTUndoManager undo;
    table.addNewDestination(undo);
    table.setObjectValueForTableColumnRow(QStringLiteral("desk"), QStringLiteral("name"), 0);
    // The address is kept as typed text and not parsed, so the prefix must come back unchanged
    // after the save.
    table.setObjectValueForTableColumnRow(QStringLiteral("tcp10.0.0.5"), QStringLiteral("ip"), 0);
    table.setObjectValueForTableColumnRow(QStringLiteral("9000"), QStringLiteral("port"), 0);
    // The port is typed as text but held as a number, and an unknown column name gives an invalid
    // value.
    EXPECT_EQ(table.objectValueForTableColumnRow(QStringLiteral("port"), 0).toString(), "9000");
    EXPECT_FALSE(table.objectValueForTableColumnRow(QStringLiteral("other"), 0).isValid());
    table.writeToDocument(doc);

    CTError error;
    const QByteArray data = doc.dataOfTypeError(QString::fromLatin1(QZCueDocument::kShowFileType), &error).value_or(QByteArray());
    QZCueDocument opened;
    ASSERT_TRUE(opened.readFromDataOfTypeError(data, QString::fromLatin1(QZCueDocument::kShowFileType), &error));
    QZOSCDestinations again;
    again.readFromDocument(opened);
    ASSERT_EQ(again.numberOfRows(), 1);
    EXPECT_EQ(again.destinations()[0]->label(), "desk");
    EXPECT_EQ(again.destinations()[0]->ipaddress(), "tcp10.0.0.5");
    EXPECT_EQ(again.destinations()[0]->port(), 9000);
}

TEST(QZOSCDestinations, UndoOfAddAndRemove)
{
    CTUndoManager undo;
    // With grouping by event off, each begin/end pair is one undo step, so a single undo() takes
    // back just that change.
    undo.setGroupsByEvent(false);
    QZOSCDestinations table;
    const auto keep = QZOSCDestination::destinationWithLabelAddressPort("a", "10.0.0.1", 1);
    const auto middle = QZOSCDestination::destinationWithLabelAddressPort("b", "10.0.0.2", 2);
    table.setDestinations({keep, middle, QZOSCDestination::destinationWithLabel("c")});
    undo.beginUndoGrouping();
    table.removeDestinationAtIndexUndoManager(1, undo);
    undo.endUndoGrouping();
    table.removeDestinationAtIndexUndoManager(7, undo); // outside: nothing, no undo entry
    EXPECT_EQ(table.numberOfRows(), 2);
    undo.undo();
    ASSERT_EQ(table.numberOfRows(), 3);
    // This compares the pointers: undo puts the same object back at its old index, not an equal
    // copy.
    EXPECT_EQ(table.destinations()[1], middle);

    undo.beginUndoGrouping();
    table.addBackupConsoleOSCDestination(undo);
    undo.endUndoGrouping();
    EXPECT_EQ(table.destinations().back()->label(), "extShowControl");
    undo.undo();
    EXPECT_EQ(table.numberOfRows(), 3);
    undo.redo();
    EXPECT_EQ(table.numberOfRows(), 4);
}

TEST(QZOSCDestinations, LookupByLabelOrHostPort)
{
    QZOSCDestinations table;
    table.setDestinations({QZOSCDestination::destinationWithLabelAddressPort("lx", "10.0.0.3", 8000)});
    EXPECT_EQ(table.destinationForString("lx")->port(), 8000);
    EXPECT_EQ(table.destinationForString("nope"), nullptr);
    EXPECT_EQ(table.destinationForString(":53000"), nullptr);
    const auto direct = table.destinationForString("10.0.0.7:53000");
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->ipaddress(), "10.0.0.7");
    EXPECT_EQ(direct->port(), 53000);
    // The destination made from host and port is handed out without being added to the table.
    EXPECT_EQ(table.numberOfRows(), 1);
}

TEST(QZOSCDestinations, ExternalShowControlReachesEveryBackupConsole)
{
    auto wire = std::make_shared<MemoryDatagramSocket::Wire>();
    QZOSCSenderInterface::Transport t;
    t.datagram = MemoryDatagramSocket::factory(wire);
    QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QStringLiteral("127.0.0.1:9000"), t);
    QZOSCDestinations table;
    // The ports tell the rows apart. Both "extShowControl" rows are sent to first, in table order
    // (1, 2), then "extShowControl2" (3) although it stands first in the table; "other" gets
    // nothing.
    table.setDestinations({QZOSCDestination::destinationWithLabelAddressPort("extShowControl2", "127.0.0.3", 3),
                           QZOSCDestination::destinationWithLabelAddressPort("extShowControl", "127.0.0.1", 1),
                           QZOSCDestination::destinationWithLabelAddressPort("other", "127.0.0.4", 4),
                           QZOSCDestination::destinationWithLabelAddressPort("extShowControl", "127.0.0.2", 2)});
    table.sendExternalShowControlMessage(QStringLiteral("/cue/go 5"));
    const auto sent = wire->takeSent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].port, 1);
    EXPECT_EQ(sent[1].port, 2);
    EXPECT_EQ(sent[2].port, 3);
    QZOSCSenderInterface::closeSharedOSCSenderInterface();
}

} // namespace
