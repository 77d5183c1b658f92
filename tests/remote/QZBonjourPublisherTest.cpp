/*
 * Checks that publishing and browsing for OSC services fail quietly: when Bonjour cannot be used,
 * the call returns false and a single line is reported, even if it is asked again. Lines collects
 * the reports through a callback, under a mutex. With the real library the tests accept success as
 * well as failure, so they need no running daemon.
 */
#include "remote/QZBonjourBrowser.h"
#include "remote/QZBonjourPublisher.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace tessaline;

namespace {

struct Lines
{
    std::mutex lock;
    std::vector<std::pair<QString, int>> lines;
    QZBonjourPublisher::Report report()
    {
        // The callback keeps a pointer to this object, so each test declares its Lines before the
        // publisher or browser, which is then destroyed first.
        return [this](const QString &text, int level) {
            std::lock_guard guard(lock);
            lines.emplace_back(text, level);
        };
    }
};

TEST(QZBonjourPublisher, MissingLibraryIsOneLineAndNoPublication)
{
    Lines lines;
    QZBonjourPublisher p(QStringLiteral("QZ_OSC test"), QStringLiteral("_osc._udp"), QString(), 9000, lines.report(),
                         "libavahi-client-absent.so.3");
    EXPECT_FALSE(p.publish());
    EXPECT_FALSE(p.publish()); // asked again: no second line
    // Fatal on a wrong count, because the next line indexes the first entry.
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_TRUE(lines.lines[0].first.startsWith("OSC Bonjour not available"));
}

// With the real library: either the daemon takes the service, or (no daemon,
// as on build machines) exactly one line says so. Either way nothing blocks.
TEST(QZBonjourPublisher, RealLibraryPublishesOrSaysOnceWhyNot)
{
    Lines lines;
    {
        QZBonjourPublisher p(QStringLiteral("QZ_OSC test"), QStringLiteral("_osc._udp"), QStringLiteral("local"), 9000,
                             lines.report());
        if (!p.publish()) {
            ASSERT_EQ(lines.lines.size(), 1u);
            EXPECT_TRUE(lines.lines[0].first.startsWith("OSC Bonjour not available"));
            EXPECT_EQ(lines.lines[0].second, 1);
        }
    }
}

TEST(QZBonjourBrowser, RealLibraryBrowsesOrSaysOnceWhyNot)
{
    Lines lines;
    QZBonjourBrowser browser(QStringLiteral("_osc._udp"), [](const QString &) { return false; },
                             [](const QString &, const QString &, quint16) {}, lines.report());
    if (!browser.browse()) {
        // The second failing call must leave the count at one.
        EXPECT_FALSE(browser.browse());
        std::lock_guard guard(lines.lock);
        ASSERT_EQ(lines.lines.size(), 1u);
        EXPECT_TRUE(lines.lines[0].first.startsWith("OSC Bonjour browsing not available"));
    }
}

} // namespace
