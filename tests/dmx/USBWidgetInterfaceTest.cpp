// The USB DMX widget interface over a pseudo-terminal: frames out for each
// API and address window, raw mode, input frames, requests and replies, the
// Mk2 second API, and a widget pulled out while output goes on.
#include "USBWidgetTestSupport.h"

#include "dmx/QZDMXSerialConnection.h"
#include "dmx/QZDMXUSBInterface.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace tessaline;
using namespace tessaline::test;

namespace {

using Levels = std::array<quint8, DMXAddressCount>;

// The widget is returned without being started, so a test can set its window, handler or listening
// first. The short listen period keeps the waits in these tests short.
std::unique_ptr<QZDMXUSBInterface> makeWidget(const PtyWidget &pty, int api = QZDMXUSBInterface::kApiStandard)
{
    auto widget = std::make_unique<QZDMXUSBInterface>(std::make_unique<QZDMXSerialConnection>(pty.path()), api);
    widget->setListenPeriod(std::chrono::milliseconds(25));
    return widget;
}

// One output pass as the Main Output Loop makes it.
void pass(QZDMXUSBInterface &widget, const Levels &levels, int addrMax, const Levels &profiles = Levels{})
{
    // The three calls belong together in this order: the buffer is prepared, levels are written,
    // and finishing makes the frame ready to send. Further sources may be merged in before the
    // finish. The default profiles are all 0, which leaves levels as they are.
    widget.prepareBufferForWrite();
    widget.writeToBufferAddressUseProfiles(levels, {addrMax, 1}, profiles);
    widget.finishBufferWrite();
}

Levels ramp()
{
    Levels levels{};
    // Values run from 1 to 251, so a used slot is never 0 and can't be confused with padding. The
    // period of 251 doesn't divide 512, so a window off by a universe shows: address 0 holds 1,
    // address 512 holds 512 % 251 + 1 = 11.
    for (size_t a = 0; a < levels.size(); ++a)
        levels[a] = quint8(a % 251 + 1);
    return levels;
}

// The data of a DMX message after its start code.
QByteArray slotsOf(const WidgetMessage &message)
{
    // A wrong start code is recorded as a failure but the slots are still returned. The message
    // must hold at least one byte.
    EXPECT_EQ(message.data.at(0), 0) << "start code";
    return message.data.mid(1);
}

QByteArray expectedSlots(const Levels &levels, int from, int count)
{
    return QByteArray(reinterpret_cast<const char *>(levels.data() + from), count);
}

} // namespace

TEST(USBWidgetInterface, TenSlotsGoOutAsTheMinimumFrame)
{
    PtyWidget pty;
    auto widget = makeWidget(pty);
    widget->start();
    Levels levels{};
    for (int a = 0; a < 10; ++a)
        levels[size_t(a)] = quint8(0x10 + a);
    pass(*widget, levels, 10);
    // Ten slots are padded to 24, so with the start code, the four bytes in front and the end byte
    // the whole frame is 30 bytes.
    ASSERT_TRUE(waitFor([&] { return pty.bytes().size() >= 30; }));
    QByteArray expected = bytes({0x7E, 0x06, 0x19, 0x00, 0x00});
    expected.append(expectedSlots(levels, 0, 10));
    expected.append(QByteArray(14, '\0'));
    expected.append(char(0xE7));
    EXPECT_EQ(pty.bytes(), expected);
}

TEST(USBWidgetInterface, PortIsRawSoControlBytesPassUnchanged)
{
    PtyWidget pty;
    auto widget = makeWidget(pty);
    widget->start();
    // The line settings are applied when the port is opened, so they can't be checked before the
    // widget is connected.
    ASSERT_TRUE(waitFor([&] { return widget->isConnected(); }));
    termios tio{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &tio), 0);
    // Each flag left on would alter the stream: ICRNL turns 0x0D into 0x0A, IXON takes 0x11 and
    // 0x13 for flow control, ISIG makes 0x03 an interrupt, and ISTRIP clears the top bit.
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP), 0u);
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));

    // Line ends and flow-control bytes as levels arrive as they were, both ways.
    Levels levels{};
    const QByteArray special = bytes({0x0A, 0x0D, 0x11, 0x13, 0x03, 0x7F});
    std::copy(special.begin(), special.end(), levels.begin());
    pass(*widget, levels, int(special.size()));
    WidgetMessage sent;
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::SendDMX, &sent));
    // The frame is padded to the minimum size, so just the first six slots are compared.
    EXPECT_EQ(slotsOf(sent).left(special.size()), special);

    std::mutex lock;
    QByteArray received;
    auto input = makeWidget(pty);
    // The first widget must be stopped before the second one starts on the same terminal, or both
    // would compete for the incoming bytes.
    widget->stop();
    // The handler is called from the widget's device thread, hence the lock. The slots are copied,
    // not kept as a view.
    input->setInputHandler([&](const QZDMXUSBInterface::Input &in) {
        std::lock_guard guard(lock);
        received = QByteArray(reinterpret_cast<const char *>(in.slots.data()), qsizetype(in.slots.size()));
    });
    input->startListening();
    input->start();
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::ReceiveDMXOnChange));
    // A received DMX message begins with a status byte and a start code, both 0 here, ahead of the
    // slots.
    pty.send(WidgetLabel::ReceivedDMX, bytes({0, 0}) + special);
    ASSERT_TRUE(waitFor([&] { std::lock_guard guard(lock); return !received.isEmpty(); }));
    std::lock_guard guard(lock);
    EXPECT_EQ(received, special);
}

TEST(USBWidgetInterface, FramesForEachApiAndWindow)
{
    const Levels levels = ramp();
    struct Case
    {
        const char *name;
        int api;
        int start;
        int addrMax;
        std::vector<std::pair<int, int>> labelsAndSlots; // in order
        int firstAddress;
    };
    // The slot count follows the window: from 512 to 600 gives 88 slots, and from 6100 to the last
    // address 6144 gives 44. A window starting beyond the addresses in use still sends the minimum
    // of 24 slots, all 0. The DMXking cases send full ports of 512 whatever the count.
    const std::vector<Case> cases = {
        {"ENTTEC, 88 addresses past 512", QZDMXUSBInterface::kApiStandard, 512, 600, {{6, 88}}, 512},
        {"ENTTEC, two universes: port 1 only", QZDMXUSBInterface::kApiStandard, 0, 1024, {{6, 512}}, 0},
        {"DMXking, one universe: a full port 1", QZDMXUSBInterface::kApiDMXKing, 0, 100, {{100, 512}}, 0},
        {"DMXking, two universes", QZDMXUSBInterface::kApiDMXKing, 0, 700, {{100, 512}, {101, 512}}, 0},
        {"window at the very end of the addresses", QZDMXUSBInterface::kApiStandard, 6100, 6144, {{6, 44}}, 6100},
        {"window past every address in use", QZDMXUSBInterface::kApiStandard, 700, 600, {{6, 24}}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PtyWidget pty;
        auto widget = makeWidget(pty, c.api);
        widget->setStartAddress(c.start);
        widget->start();
        pass(*widget, levels, c.addrMax);
        ASSERT_TRUE(waitFor([&] { return pty.messages().size() >= c.labelsAndSlots.size(); }));
        // The wait above ends at the expected count; this check catches a message too many, such
        // as a second port for the standard API.
        ASSERT_EQ(pty.messages().size(), c.labelsAndSlots.size());
        for (size_t m = 0; m < c.labelsAndSlots.size(); ++m) {
            const WidgetMessage &message = pty.messages()[m];
            EXPECT_EQ(message.label, c.labelsAndSlots[m].first);
            const QByteArray slots = slotsOf(message);
            ASSERT_EQ(slots.size(), c.labelsAndSlots[m].second);
            // How many slots of message m carry levels. For two DMXking universes with 700
            // addresses, message 0 has 700, cut to 512, and message 1 has 700 - 512 = 188. A
            // window past the addresses in use goes negative and becomes 0. Slots after these must
            // be 0.
            const int used = std::clamp(c.addrMax - c.start - int(m) * 512, 0, int(slots.size()));
            if (c.firstAddress >= 0) {
                EXPECT_EQ(slots.left(used), expectedSlots(levels, c.firstAddress + int(m) * 512, used));
            }
            EXPECT_EQ(slots.mid(used), QByteArray(slots.size() - used, '\0'));
        }
    }
}

TEST(USBWidgetInterface, EachSlotPassesItsOwnAddressProfileAndMergesHighestWins)
{
    PtyWidget pty;
    auto widget = makeWidget(pty);
    widget->setStartAddress(512);
    widget->start();
    Levels levels = ramp();
    Levels profiles{};
    // Address 519 is slot 7 of a window starting at 512. If profiles were looked up by slot
    // instead of by address, a different slot would be dark.
    profiles[519] = 9; // off
    Levels other{};
    other[512] = 255;
    other[513] = 0;
    widget->prepareBufferForWrite();
    widget->writeToBufferAddressUseProfiles(levels, {600, 2}, profiles);
    // Merging keeps the higher level and the longer window. Address 512 goes from 11 to 255,
    // address 513 keeps its 12 against 0, and the end moves from 600 to 700, which makes 700 - 512
    // = 188 slots.
    widget->addToBufferAddressUseProfiles(other, {700, 2}, Levels{});
    widget->finishBufferWrite();
    WidgetMessage sent;
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::SendDMX, &sent));
    const QByteArray slots = slotsOf(sent);
    ASSERT_EQ(slots.size(), 188); // raised to the merged window
    // The cast is needed because QByteArray holds char, which may be signed and would then give -1
    // for 255.
    EXPECT_EQ(quint8(slots[0]), 255);
    EXPECT_EQ(quint8(slots[1]), levels[513]);
    EXPECT_EQ(quint8(slots[7]), 0);
    EXPECT_EQ(quint8(slots[8]), levels[520]);
}

TEST(USBWidgetInterface, ReceivedDMXBecomesInputLevelsWhileListening)
{
    PtyWidget pty;
    auto widget = makeWidget(pty);
    std::mutex lock;
    std::vector<QByteArray> inputs;
    std::vector<int> sequences;
    // Runs on the device thread while the test thread waits, so both lists are guarded by the
    // lock. The slots are copied because they are a view into the widget's data.
    widget->setInputHandler([&](const QZDMXUSBInterface::Input &in) {
        std::lock_guard guard(lock);
        inputs.emplace_back(reinterpret_cast<const char *>(in.slots.data()), qsizetype(in.slots.size()));
        sequences.push_back(in.sequence);
    });
    widget->start();
    widget->startListening();
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::ReceiveDMXOnChange));
    EXPECT_EQ(pty.lastOfLabel(WidgetLabel::ReceiveDMXOnChange)->data, bytes({0}));

    pty.send(WidgetLabel::ReceivedDMX, bytes({0, 0, 10, 20, 30}));
    // A frame longer than a universe hands on one universe.
    QByteArray big = bytes({0, 0});
    // 530 slots follow the status byte and the start code; the handler must see the first 512.
    big.append(QByteArray(530, char(77)));
    pty.send(WidgetLabel::ReceivedDMX, big);
    ASSERT_TRUE(waitFor([&] { std::lock_guard guard(lock); return inputs.size() >= 2; }));
    widget->stopListeningWaitUntilDone(true);
    // Sent after listening has ended, so the 99 must not show up as a third input.
    pty.send(WidgetLabel::ReceivedDMX, bytes({0, 0, 99}));
    widget->stop(); // every byte sent so far has been read or dropped
    std::lock_guard guard(lock);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0], bytes({10, 20, 30}));
    EXPECT_EQ(inputs[1], QByteArray(512, char(77)));
    // The sequence number wraps within one byte: 255 is followed by 0.
    EXPECT_EQ(sequences[1], (sequences[0] + 1) % 256);
}

TEST(USBWidgetInterface, WidgetMessagesAreReportedAndFaultsRefused)
{
    USBLogCapture log;
    PtyWidget pty;
    auto widget = makeWidget(pty);
    int inputs = 0;
    widget->setInputHandler([&](const QZDMXUSBInterface::Input &) { ++inputs; });
    // Listening is on, so a message missing from the handler was refused for its content and not
    // because input was off. The widget is never started; messages are passed in directly on this
    // thread, and the counter needs no lock.
    widget->startListening();
    struct Case
    {
        int label;
        QByteArray data;
        int result;
        const char *logged;
    };
    // Receive faults give -10, replies of the wrong size or value give -1, known replies give 5,
    // and an unknown label comes back as itself. Numbers arrive low byte first, so 78 56 34 12
    // reads as serial 12345678, and firmware bytes 4, 2 read as 2.4. The fifth byte of that reply
    // is the packet rate and the rest is user data.
    const std::vector<Case> cases = {
        {5, bytes({0, 0xCC, 1, 2}), 0, "warning: dmx with non-zero start code 204 received."},
        {5, bytes({1, 0, 1}), -10, "warning: widget receive queue overflowed."},
        {5, bytes({2, 0, 1}), -10, "warning: widget receive overrun occurred."},
        {5, bytes({7, 0, 1}), -10, "warning: widget receive status-> 7."},
        {5, bytes({0}), -1, nullptr},
        {10, bytes({0x78, 0x56, 0x34, 0x12}), 5, "Widget Serial Number: 12345678"},
        {10, bytes({1, 2, 3}), 5, "Invalid Serial Number Reply"},
        {3, bytes({4, 2, 9, 1, 40, 0xAA}), 5, "Firmware version: 2.4"},
        {3, bytes({4, 2, 9, 1, 40, 0xAA}), 5, "DMX packets/sec (0=max): 40"},
        {138, bytes({1}), 5, "--See Console for user data, if any--"},
        {14, bytes({2}), 5, nullptr},
        {14, bytes({1}), -1, nullptr},
        {14, bytes({2, 0}), -1, nullptr},
        {148, bytes({1, 0}), 5, nullptr},
        {255, QByteArray(), 5, nullptr},
        {77, bytes({4}), 77, " ___ non-dmx widget message received label = 77 ___"},
        {0, bytes({1}), 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const auto data = std::span<const quint8>(reinterpret_cast<const quint8 *>(c.data.constData()), size_t(c.data.size()));
        EXPECT_EQ(widget->receivedWidgetMessage(quint8(c.label), data), c.result);
        // The log gathers text over all the cases, so this shows that the text was written by now,
        // not that this very case wrote it.
        if (c.logged) {
            EXPECT_TRUE(log.text().contains(QLatin1String(c.logged))) << c.logged;
        }
    }
    EXPECT_EQ(inputs, 0);
}

TEST(USBWidgetInterface, ParameterRequestsAreSentAndAnswered)
{
    USBLogCapture log;
    PtyWidget pty;
    auto widget = makeWidget(pty);
    widget->start();
    widget->sendGetWidgetParametersRequest();
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::SerialNumber));
    EXPECT_TRUE(pty.lastOfLabel(WidgetLabel::SerialNumber)->data.isEmpty());
    // The serial number is asked for first and answered here; the parameter request is awaited
    // next. The bytes come low byte first and are logged as deadbeef.
    pty.send(WidgetLabel::SerialNumber, bytes({0xEF, 0xBE, 0xAD, 0xDE}));
    WidgetMessage request;
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::GetWidgetParameters, &request));
    // Asks for 5 bytes of user data, size low byte first. The reply below carries five fixed bytes
    // and then the five characters of its user data.
    EXPECT_EQ(request.data, bytes({5, 0}));
    pty.send(WidgetLabel::GetWidgetParameters, bytes({1, 3, 9, 1, 0}) + QByteArray("user!"));
    ASSERT_TRUE(waitFor([&] { return log.text().contains(QLatin1String("Firmware version: 3.1")); }));
    EXPECT_TRUE(log.text().contains(QLatin1String("Widget Serial Number: deadbeef")));
    EXPECT_TRUE(log.text().contains(QLatin1String("Widget Parameters from VCP driver:")));
    EXPECT_FALSE(log.text().contains(QLatin1String("Widget did not respond")));

    widget->sendSetWidgetParametersRequest();
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::SetWidgetParameters, &request));
    // Two zero bytes give a user data size of 0; then come 9, 1 and 0, the same values the reply
    // above carried after its firmware version.
    EXPECT_EQ(request.data, bytes({0, 0, 9, 1, 0}));
}

TEST(USBWidgetInterface, Mk2SecondApiIsSwitchedOnBeforeAnyOutput)
{
    PtyWidget pty;
    auto widget = makeWidget(pty, QZDMXUSBInterface::kApiMk2);
    EXPECT_FALSE(widget->initializedApi());
    widget->start();
    // No output while the API is not settled.
    pass(*widget, ramp(), 1024);
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::HardwareVersion));
    // By the time the hardware version is asked for, the pass above has been made, yet no DMX
    // frame may have gone out.
    EXPECT_EQ(pty.lastOfLabel(WidgetLabel::SendDMX), nullptr);
    // This reply confirms the hardware and lets the widget go on to switch the API and assign the
    // ports without asking the user.
    pty.send(WidgetLabel::HardwareVersion, bytes({2}));
    WidgetMessage message;
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::SetAPI, &message));
    EXPECT_EQ(message.data, bytes({0x93, 0x7C, 0x1B, 0x4E}));
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::SetPortAssignment, &message));
    EXPECT_EQ(message.data, bytes({1, 1}));
    ASSERT_TRUE(waitFor([&] { return widget->initializedApi(); }));
    EXPECT_TRUE(widget->apiIsMK2());

    pty.clear();
    pass(*widget, ramp(), 1024);
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::SendDMXPort2, &message));
    // With the second API both ports are in use: port 2 takes addresses 512 to 1023 and port 1
    // takes 0 to 511.
    EXPECT_EQ(slotsOf(message), expectedSlots(ramp(), 512, 512));
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::SendDMX, &message));
    EXPECT_EQ(slotsOf(message), expectedSlots(ramp(), 0, 512));
}

TEST(USBWidgetInterface, Mk2ThatNeverConfirmsFallsBackToTheStandardApi)
{
    USBLogCapture log;
    makeMainThreadQueueHere(); // the question is answered "cancel" there
    PtyWidget pty;
    auto widget = makeWidget(pty, QZDMXUSBInterface::kApiMk2);
    widget->start();
    // The terminal never replies to the version request. The wait covers the timeout and the
    // queued question, which is handled on this thread while it waits.
    ASSERT_TRUE(waitFor([&] { return widget->initializedApi(); }));
    EXPECT_EQ(widget->api(), QZDMXUSBInterface::kApiStandard);
    EXPECT_TRUE(log.text().contains(QLatin1String("Can't determine hardware version, no response.")));
    EXPECT_TRUE(log.text().contains(QLatin1String("Hardware is not able to use api2")));
    pass(*widget, ramp(), 1024);
    EXPECT_TRUE(pty.waitForLabel(WidgetLabel::SendDMX));
}

TEST(USBWidgetInterface, Mk2ThatNeverConfirmsAsksAndUseAnywayKeepsTheSecondApi)
{
    USBLogCapture log;
    // The argument is the index of the button to answer with: 0 would be Cancel, 1 is Use Anyway.
    AlertsInstalled useAnyway(1);
    PtyWidget pty;
    auto widget = makeWidget(pty, QZDMXUSBInterface::kApiMk2);
    widget->start();
    ASSERT_TRUE(waitFor([&] { return widget->initializedApi(); }));
    ASSERT_EQ(useAnyway.alerts->asked.size(), 1u);
    const AlertRequest &question = useAnyway.alerts->asked.front();
    EXPECT_EQ(question.messageText, QStringLiteral("Cannot confirm DMX USB Mk2."));
    EXPECT_EQ(question.informativeText, QStringLiteral("Try to use as MK2 anyway? (Not recommended)"));
    EXPECT_EQ(question.buttonTitles, QStringList({QStringLiteral("Cancel"), QStringLiteral("Use Anyway")}));
    EXPECT_TRUE(widget->useApi2anyway());
    EXPECT_TRUE(widget->apiIsMK2());
    EXPECT_FALSE(log.text().contains(QLatin1String("Hardware is not able to use api2")));

    // The API is switched on and both ports are made outputs, the assignment
    // asked before and after.
    WidgetMessage message;
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::SetAPI, &message));
    EXPECT_EQ(message.data, bytes({0x93, 0x7C, 0x1B, 0x4E}));
    ASSERT_TRUE(pty.waitForLabel(WidgetLabel::SetPortAssignment, &message));
    EXPECT_EQ(message.data, bytes({1, 1}));
    std::vector<int> labels;
    // Keeps the port assignment requests in the order they were sent. The first and the last must
    // be queries, with the setting of the ports between them.
    for (const WidgetMessage &m : pty.messages())
        if (m.label == WidgetLabel::GetPortAssignment || m.label == WidgetLabel::SetPortAssignment)
            labels.push_back(m.label);
    // Must stop the test when the list is empty, since front and back need an element.
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), WidgetLabel::GetPortAssignment);
    EXPECT_EQ(labels.back(), WidgetLabel::GetPortAssignment);

    pty.clear();
    pass(*widget, ramp(), 1024);
    EXPECT_TRUE(pty.waitForLabel(WidgetLabel::SendDMXPort2));
    widget->stop();
}

TEST(USBWidgetInterface, StopWhileTheMk2QuestionIsOpenDoesNotWaitForTheAnswer)
{
    USBLogCapture log;
    makeMainThreadQueueHere();
    PtyWidget pty;
    auto widget = makeWidget(pty, QZDMXUSBInterface::kApiMk2);
    widget->start();
    // The question goes to this thread, which handles no events meanwhile, so
    // it stays unanswered while the device thread waits for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // A plain loop instead of waitFor, which handles events and would let the question be
    // answered. The deadline keeps a missing log line from hanging the test.
    while (!log.text().contains(QLatin1String("no response")) && std::chrono::steady_clock::now() < deadline)
        QThread::yieldCurrentThread();
    ASSERT_TRUE(log.text().contains(QLatin1String("no response")));
    widget->stop(); // returns: the wait gives up when stopped
    EXPECT_FALSE(widget->initializedApi());
    // Handles what is still queued for this thread while the widget exists.
    drainEvents();
}

TEST(USBWidgetInterface, UnpluggedWidgetIsReportedOnceAndRetriedWhileOutputGoesOn)
{
    USBLogCapture log;
    auto pty = std::make_unique<PtyWidget>();
    auto widget = makeWidget(*pty);
    // Listening is asked for before the widget starts and is not asked for again, so the request
    // seen on the second terminal at the end comes from the widget itself.
    widget->startListening();
    widget->start();
    pass(*widget, ramp(), 512);
    ASSERT_TRUE(pty->waitForLabel(WidgetLabel::SendDMX));
    pty->unplug();
    // Passes go on without waiting for the device, and the widget keeps trying.
    ASSERT_TRUE(waitFor([&] {
        pass(*widget, ramp(), 512);
        return widget->openFailures() >= 2;
    }));
    EXPECT_FALSE(widget->isConnected());
    const QString text = log.text();
    // At least two openings have failed by now, but the loss must appear in the log just once.
    EXPECT_EQ(text.count(QStringLiteral("USB DMX widget")), 1) << qPrintable(text);

    // Plugged in again under the same name: output resumes on its own.
    PtyWidget again;
    // A link at the old path leads to the new terminal, so the widget finds a device under the
    // name it keeps trying. Creating it fails if the old path still exists.
    ASSERT_TRUE(QFile::link(again.path(), pty->path()));
    ASSERT_TRUE(waitFor([&] {
        pass(*widget, ramp(), 512);
        // Passes go on during the wait; the pointer stays null until a DMX frame has reached the
        // new terminal.
        return again.lastOfLabel(WidgetLabel::SendDMX) != nullptr;
    }));
    EXPECT_TRUE(again.waitForLabel(WidgetLabel::ReceiveDMXOnChange));
    widget->stop();
}

// A widget pulled out and plugged back gets the frame on stage at once,
// without waiting for a level to change, and the log (the messages window)
// says when it went and when it came back.
TEST(USBWidgetInterface, AWidgetPluggedBackGetsTheCurrentFrameAtOnce)
{
    USBLogCapture log;
    auto pty = std::make_unique<PtyWidget>();
    auto widget = makeWidget(*pty);
    widget->startListening();
    widget->start();
    pass(*widget, ramp(), 512);
    ASSERT_TRUE(pty->waitForLabel(WidgetLabel::SendDMX));
    pty->unplug();
    // One failed opening proves that the widget has noticed the loss and is retrying before the
    // new terminal appears under the old name.
    ASSERT_TRUE(waitFor([&] { return widget->openFailures() >= 1; }));
    EXPECT_TRUE(log.text().contains(QStringLiteral("stopped answering"))) << qPrintable(log.text());

    // Plugged back; no pass since: the stage is static.
    PtyWidget again;
    ASSERT_TRUE(QFile::link(again.path(), pty->path()));
    WidgetMessage frame;
    ASSERT_TRUE(again.waitForLabel(WidgetLabel::SendDMX, &frame)) << "no frame for the widget plugged back";
    // No pass was made after the unplugging, so this frame can only be the last one, kept by the
    // widget and sent again on reconnecting.
    EXPECT_EQ(slotsOf(frame), expectedSlots(ramp(), 0, 512));
    EXPECT_TRUE(waitFor([&] { return log.text().contains(QStringLiteral("is back")); })) << qPrintable(log.text());
    widget->stop();
}

TEST(USBWidgetInterface, WidgetThatStopsTakingBytesIsReportedOnceAndReopened)
{
    USBLogCapture log;
    PtyWidget pty; // never read from here on: the widget's buffer fills up
    auto widget = makeWidget(pty);
    widget->start();
    // Passes are repeated until the terminal's buffer is full and writes fail. Two errors are
    // awaited because the second needs the device to have been opened again after the first.
    // Filling the buffer takes time, hence the longer limit of 20000 ms.
    ASSERT_TRUE(waitFor([&] {
        pass(*widget, ramp(), 512);
        return widget->sendErrors() >= 2;
    }, 20000));
    // Every failure closed the device and it was opened again.
    EXPECT_EQ(widget->openFailures(), 0u);
    // Two or more send errors must still leave a single line about the widget in the log.
    EXPECT_EQ(log.count(QStringLiteral("USB DMX widget")), 1) << qPrintable(log.text());
}
