// Display configurations exchanged with a script over the show's D-Bus
// object while its window runs.
#include "ui/OperatorShowFixture.h"

#include "app/QZChannelDisplay.h"
#include "document/QZChannelBox.h"
#include "document/QZDisplayConfig.h"
#include "document/QZDisplayConfigManager.h"

namespace tessaline::test {
namespace {

class ScriptedDisplayConfiguration : public OperatorShowFixture
{
protected:
    // The text a call of the show answers; a null text for an error.
    QString call(const QString &method, const QString &argument = QString())
    {
        const QDBusMessage reply = showReply(method, argument);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return QString();
        return reply.arguments().isEmpty() ? QStringLiteral("") : reply.arguments().first().toString();
    }
};

// The export of an automatic layout carries the boxes the display shows; a
// layout put in the current one's place is drawn as soon as the call returns.
TEST_F(ScriptedDisplayConfiguration, ExportCarriesTheBoxesAndAReplacedLayoutIsDrawnAtOnce)
{
    ASSERT_TRUE(doc().currentDisplayConfig());
    ASSERT_FALSE(doc().currentDisplayConfig()->channelBoxes()) << "a new show lays its boxes out itself";
    const QString exported = call(QStringLiteral("exportDisplayConfigurationXML"));
    EXPECT_TRUE(exported.contains(QStringLiteral("<chan_boxes"))) << exported.left(400).toStdString();
    EXPECT_FALSE(doc().currentDisplayConfig()->channelBoxes()) << "the show's own layout stays automatic";

    // Layouts of one box, the same options each time: only the box moves.
    // The first is added (it becomes current), the second takes its place.
    const auto sendBoxAt = [&](const QString &method, double x) {
        QZDisplayConfig custom;
        custom.setName(QStringLiteral("One box"));
        custom.setChannelDisplayFlagTo(QZDisplayConfig::kCustomLayoutFlag, true);
        custom.setChannelBoxes(QZDisplayConfig::ChannelBoxes{std::make_shared<QZChannelBox>(7, QRectF(x, 100, 50, 30))});
        custom.setChannelBoxesHeight(400);
        EXPECT_FALSE(call(method, QZDisplayConfigManager::xmlStringOfDisplayConfig(custom)).isNull()) << method.toStdString();
    };
    // No other change follows: the call alone brings the new layout.
    const auto shownAt = [&](double x) {
        const auto &boxes = show->cueView()->display().channelBoxes();
        return boxes.size() == 1 && boxes.front().channel() == 7 && boxes.front().frame().x() == x;
    };
    const std::pair<const char *, double> sent[] = {{"importDisplayConfigurationXML", 300},
                                                    {"replaceDisplayConfigurationXML", 500}};
    for (const auto &row : sent) {
        const char *method = row.first;
        const double x = row.second;
        SCOPED_TRACE(method);
        sendBoxAt(QLatin1String(method), x);
        EXPECT_TRUE(waitFor([&] { return shownAt(x); }, 10000))
            << show->cueView()->display().channelBoxes().size() << " boxes shown";
    }
}

} // namespace
} // namespace tessaline::test
