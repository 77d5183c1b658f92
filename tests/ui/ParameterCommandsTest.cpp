// Commands that name a fixture's parameters, its defined values and its
// colour, typed in the show window or sent over D-Bus, judged on the
// loopback wire, in the cue and in the window's command field.
#include "ui/OperatorShowFixture.h"

#include "app/inspector/QZInspectorTabs.h"
#include "app/inspector/QZLightTuningController.h"
#include "cues/QZLiveCue.h"
#include "foundation/CTTextConversions.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZColorLibrary.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"
#include "platform/CTUndoManager.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/inspector/QZLightTuningView.h"

#include <QLabel>
#include <QLineEdit>

namespace tessaline::test {
namespace {

constexpr qint64 kFrame = 1;
constexpr qint64 kPan = 2;
constexpr qint64 kTilt = 4;
constexpr qint64 kAmber = 27;

// Channel 12 is a moving head with 16-bit pan (301-302) and tilt (303-304),
// each knowing the position "DSR"; channel 32 a spot with pan (310), tilt
// (311) and a colour wheel (312) whose slots are named "Open", "Red" and
// "Blue"; channel 31 a scroller (320) holding the library's gels T05, T11
// and T15; channel 40 is an amber emitter. The show is in live mode: levels
// go straight to the wire.
class ParameterCommands : public OperatorShowFixture
{
protected:
    void SetUp() override
    {
        OperatorShowFixture::SetUp();
        if (HasFatalFailure())
            return;
        QZColorLibrary::initSharedLibraryWithStandardFiles();
        {
            std::lock_guard live(doc().liveStateLock());
            const auto setup = doc().channelsSetup();
            std::lock_guard<QZChannelsSetup> edit(*setup);
            const auto add = [&](qint64 channel, qint64 subindex, const char *key, qint64 address,
                                 const QList<QStringList> &values = {}) {
                auto sc = setup->channelTemplateForNumber(channel)->subchannelForSubindexPartCreateKey(
                    subindex, 1, true, QLatin1String(key));
                sc->setKey(QLatin1String(key));
                sc->setAddress(address);
                if (!values.isEmpty())
                    sc->setValues(QZDMXTable::DMXTableWithDataArray(values, sc.get()));
                return sc;
            };
            add(12, kPan, "Pan", 301, {{"50", "DSR"}})->setResolution(2);
            add(12, kTilt, "Tilt", 303, {{"25", "DSR"}})->setResolution(2);
            add(32, kPan, "Pan", 310);
            add(32, kTilt, "Tilt", 311);
            add(32, kFrame, "Frame", 312, {{"0", "Open"}, {"20", "Red"}, {"40", "Blue"}});
            add(31, kFrame, "Frame", 320, {{"10", "T05"}, {"50", "T11"}, {"80", "T15"}});
            add(40, kAmber, "Amber", 330);
        }
        doc().updateAllForChannelsSetup();
        ASSERT_TRUE(doc().liveMode());
    }
    void keys(const QString &typed)
    {
        QZCueView *view = show->cueView();
        view->setFocus();
        for (QChar c : typed) {
            if (c == u'\n')
                QTest::keyClick(view, Qt::Key_Return);
            else
                QTest::keyClicks(view, QString(c));
        }
        drainEvents();
    }
    void escape()
    {
        QTest::keyClick(show->cueView(), Qt::Key_Escape);
        drainEvents();
    }
    QString field() const { return window->commandField()->text(); }
    QString answer() const { return window->commandStatus()->text(); }
    double live(qint64 channel, qint64 subindex) const
    {
        return doc().liveCue()->levelForChannelSubindex(channel, subindex);
    }
    // A 16-bit parameter on the wire: coarse and fine bytes from the address.
    bool wireCarries16Bit(int address, double percent)
    {
        const quint16 value = percentToDmx16Bit(percent);
        return waitForSlot(address, quint8(value >> 8)) && waitForSlot(address + 1, quint8(value & 0xff));
    }
    // A command sent over D-Bus: the error's text, empty when it ran.
    QString busCommand(const QString &command)
    {
        QDBusConnection caller = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                               QStringLiteral("parameterCommandsCaller"));
        QDBusMessage message = QDBusMessage::createMethodCall(
            QLatin1String(QZShowScripting::kServiceName), show->remoteControl()->scripting().objectPath(),
            QLatin1String(QZShowScripting::kInterfaceName), QStringLiteral("doCommandFromScript"));
        message << command;
        QDBusPendingCall call = caller.asyncCall(message);
        EXPECT_TRUE(waitFor([&] { return call.isFinished(); })) << command.toStdString();
        const QString error = call.isError() ? call.error().message() : QString();
        QDBusConnection::disconnectFromBus(QStringLiteral("parameterCommandsCaller"));
        drainEvents();
        return error;
    }
    QZLightTuningView &channelTab() const { return *window->findChild<QZInspectorPane *>()->channelTabView(); }
};

// "P", "a", "n" after "." spell Pan (not "P", then "a" read as Amber's key);
// a level for a parameter the channel lacks is refused with its name, typed
// or over D-Bus; a range names its parameter at both ends.
TEST_F(ParameterCommands, TypedParameterNamesSpellTheParameterAndAMissingOneIsNamed)
{
    keys(QStringLiteral("32.P"));
    EXPECT_EQ(field(), QStringLiteral("32.P"));
    keys(QStringLiteral("a"));
    EXPECT_EQ(field(), QStringLiteral("32.Pa"));
    keys(QStringLiteral("n"));
    EXPECT_EQ(field(), QStringLiteral("32.Pan"));
    keys(QStringLiteral("@65"));
    EXPECT_EQ(field(), QString()) << "the level ran";
    EXPECT_TRUE(waitForSlot(310, percentToDmxByte(65))) << "pan of channel 32";
    EXPECT_EQ(live(32, kAmber), 0);

    struct Refused
    {
        const char *typed;
        const char *answer;
    };
    const Refused refused[] = {
        {"32.Amber@65", "Channel 32 has no Amber."},
        {"32.Px", "\"Px\" begins no parameter's name."},
        {"32.e@65", "Channel 32 has no Edge."}, // a parameter no channel of the show has
        {"31>32.Frame@0\n", "Channel range 31>32.Frame names Frame at one end only: write it at both (31.Frame>32.Frame)."},
    };
    for (const Refused &r : refused) {
        keys(QString::fromLatin1(r.typed));
        EXPECT_EQ(answer(), QLatin1String(r.answer)) << r.typed;
        escape();
    }
    EXPECT_EQ(live(32, kAmber), 0) << "no level the spot cannot show";

    EXPECT_EQ(busCommand(QStringLiteral("32.Amber@65")), QStringLiteral("Channel 32 has no Amber."))
        << "the same answer over the bus";
    EXPECT_EQ(live(32, kAmber), 0);

    // With the frame shown, a range of dimmers is refused by the name of the parameter.
    keys(QStringLiteral("k1>12@60"));
    EXPECT_EQ(answer(), QStringLiteral("12 channels (from 1) have no Frame."));
    EXPECT_EQ(live(12, kFrame), 0);
}

// A position typed as a defined value moves pan, tilt and their fine bytes,
// as the channel display's menu does, typed or over D-Bus.
TEST_F(ParameterCommands, ADefinedPositionByNameMovesPanAndTiltTogether)
{
    keys(QStringLiteral("12.Tilt@75"));
    ASSERT_TRUE(wireCarries16Bit(303, 75));

    keys(QStringLiteral("12@'DSR'"));
    EXPECT_EQ(field(), QString()) << "a quoted name runs once closed";
    EXPECT_TRUE(wireCarries16Bit(301, 50)) << "pan";
    EXPECT_TRUE(wireCarries16Bit(303, 25)) << "tilt";

    doc().undoManager().undo();
    drainEvents();
    ASSERT_TRUE(wireCarries16Bit(303, 75)) << "one undo takes both back";
    EXPECT_EQ(live(12, kPan), 0);

    ASSERT_EQ(busCommand(QStringLiteral("12@'DSR'")), QString());
    EXPECT_TRUE(wireCarries16Bit(301, 50)) << "pan over D-Bus";
    EXPECT_TRUE(wireCarries16Bit(303, 25)) << "tilt over D-Bus";

    EXPECT_EQ(busCommand(QStringLiteral("12@'DSL'")), QStringLiteral("No highlighted channel has a value named \"DSL\"."));
}

// A colour sent to a colour wheel whose slots name no library colour is
// refused, saying how to choose a slot; one sent to a scroller of library
// gels picks the nearest gel.
TEST_F(ParameterCommands, AColourPicksTheNearestGelOrSaysWhyAWheelCannotTakeIt)
{
    doc().setCueChannelSubindexLevel(doc().liveCue(), 32, kFrame, 20);
    EXPECT_EQ(busCommand(QStringLiteral("32@Color66,100")),
              QStringLiteral("Channel 32's frame values name no library colour: choose one by name (\"32@'Open'\")."));
    EXPECT_EQ(live(32, kFrame), 20) << "the wheel stays where it was";

    EXPECT_EQ(busCommand(QStringLiteral("31@Color60,100")), QString());
    EXPECT_EQ(live(31, kFrame), 50) << "blue: the steel blue gel";
    EXPECT_TRUE(waitForSlot(320, percentToDmxByte(50)));
}

// The colour panel of a scroller: enabled before its frame has a level; a
// gel typed by name that the scroller lacks takes the nearest it holds, and
// no level is lost.
TEST_F(ParameterCommands, AScrollerTakesTheNearestGelFromTheColourPanel)
{
    keys(QStringLiteral("31\n"));
    window->findChild<QZInspectorPane *>()->showTab(QZInspectorTabs::ChannelControls);
    QZLightTuningController &controller = channelTab().controller();
    ASSERT_TRUE(waitFor([&] { return controller.hasSubindex(kFrame); }));
    drainEvents();
    QLineEdit *name = channelTab().colorTitle();
    EXPECT_TRUE(name->isEnabled()) << "a frame without a level yet takes a colour";

    const auto typeName = [name](const QString &typed) {
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, typed);
        QTest::keyClick(name, Qt::Key_Return);
        drainEvents();
    };
    typeName(QStringLiteral("T10"));
    EXPECT_EQ(live(31, kFrame), 50) << "midnight blue: the steel blue gel";
    EXPECT_TRUE(waitForSlot(320, percentToDmxByte(50)));
    EXPECT_TRUE(name->isEnabled());

    typeName(QStringLiteral("T05"));
    EXPECT_EQ(live(31, kFrame), 10) << "a gel the scroller holds, exactly";
}

} // namespace
} // namespace tessaline::test
