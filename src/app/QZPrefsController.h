#pragma once

// The preferences controller. Headless part: filling the network DMX
// configurations from the preferences. Main thread.
namespace tessaline {

class QZDMXEthernetConfig;

class QZPrefsController
{
public:
    // Fills the Art-Net (forArtNet) or the sACN configuration from the
    // preference keys and names the node "Tessaline". Output stays off
    // (-10) unless the user switched it on.
    static void setupDMXEthernetConfigForArtNet(QZDMXEthernetConfig &config, bool forArtNet);
};

} // namespace tessaline
