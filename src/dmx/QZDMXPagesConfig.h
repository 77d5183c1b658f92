#pragma once

#include "dmx/QZDMXPageConfig.h"

#include <QString>

#include <memory>
#include <vector>

// The table of DMX output pages (12 of 512 addresses), stored as one text in
// the preference "qz_dmx_pages_config": a page "net,sub,artuniv,on,sacnuniv,on",
// pages joined by ";".
//
// An instance is a plain value edited on one thread. The application shares one
// instance through the class operations: it is immutable once published, every
// shared setter publishes an edited copy, so the output thread reads a whole,
// consistent table with one short-locked pointer copy and never waits for
// an edit, only for the pointer swap that publishes it.
namespace tessaline {

inline constexpr char DMXPagesConfigKey[] = "qz_dmx_pages_config";

class QZDMXPagesConfig
{
public:
    static constexpr int kNumberOfPages = 12;

    QZDMXPagesConfig(); // the 12 default pages
    QZDMXPagesConfig(const QString &text, int pages);
    // From the older single-base preferences ("senddmx_artportaddress",
    // "senddmx_sacnuniverse", "sacn_single_universe").
    static QZDMXPagesConfig configWithOldPrefs();

    void setupDefault();
    void setupWithStringPages(const QString &text, int pages);
    QString stringRepresentation() const; // null when there are no pages

    int numberOfPages() const { return int(m_configs.size()); }
    const QZDMXPageConfig *configForPage(int page) const;
    QZDMXPageConfig *configForPage(int page);
    const QZDMXPageConfig *configForSACNUniverse(int universe) const;
    const QZDMXPageConfig *configForArtNetSubnetUniv(int net, int subnet, int univ) const;
    const QZDMXPageConfig *configForArtNetSubnetUnivExclude(int net, int subnet, int univ, int excludePage) const;

    // Checked setters: nothing happens when the value is out of range or
    // another page already goes out on the resulting address.
    void setArtNetNetworkForPage(int value, int page);
    void setArtNetSubnetForPage(int value, int page);
    void setArtNetUniverseForPage(int value, int page);
    void setSacnUniverseForPage(int value, int page);
    void setArtNetEnabledForPage(bool on, int page);
    void setSacnEnabledForPage(bool on, int page);
    void fillNetSubnet(int net, int subnet);

    // Per-page reads as the network packets use them (false / 0 for a missing page).
    int artNetNetworkForPage(int page) const;
    int artNetSubnetForPage(int page) const;
    int artNetUniverseForPage(int page) const;
    int sacnUniverseForPage(int page) const;
    bool artNetEnabledForPage(int page) const;
    int artNetStateForPage(int page) const;
    bool artNetHasUniverseForPage(int page) const;
    bool sacnEnabledForPage(int page) const;
    int sacnStateForPage(int page) const;
    bool sacnHasUniverseForPage(int page) const;
    int artNetOutLowBytePortAddressForPage(int page) const;
    int artNetOutHighBytePortAddressForPage(int page) const;
    int sacnOutHighByteUniverseForPage(int page) const;
    int sacnOutLowByteUniverseForPage(int page) const;

    bool operator==(const QZDMXPagesConfig &) const = default;

    // The shared table. Readers: any thread. Writers: any thread, serialised.
    static void initSharedDMXPagesConfig();
    static void initSharedDMXPagesConfigWithString(const QString &text);
    static std::shared_ptr<const QZDMXPagesConfig> sharedDMXPagesConfig();
    static void releaseSharedDMXPagesConfig();
    static void setupSharedConfigWithString(const QString &text);
    static void resetSharedToDefault();
    static QString sharedStringRepresentation();
    static void setSharedArtNetNetworkForPage(int value, int page);
    static void setSharedArtNetSubnetForPage(int value, int page);
    static void setSharedArtNetUniverseForPage(int value, int page);
    static void setSharedArtNetEnabledForPage(bool on, int page);
    static void setSharedSacnUniverseForPage(int value, int page);
    static void setSharedSacnEnabledForPage(bool on, int page);
    static void toggleArtNetEnabledForPage(int page);
    static void toggleSacnEnabledForPage(int page);

private:
    std::vector<QZDMXPageConfig> m_configs;
};

} // namespace tessaline
