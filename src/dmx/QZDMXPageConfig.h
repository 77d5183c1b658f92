#pragma once

#include <QString>

// One DMX output page (512 addresses): the Art-Net net, sub-net and universe and
// the sACN universe it goes out on, and whether each protocol sends it.
// Ranges held: net and sub-net 0-15, Art-Net universe -1 (none) to 15, sACN
// universe -1 or 0 (none) to 63998. A plain value, owned by QZDMXPagesConfig.
namespace tessaline {

class QZDMXPageConfig
{
public:
    static constexpr int kMaxNet = 15;
    static constexpr int kMaxSubnet = 15;
    static constexpr int kMaxArtNetUniverse = 15;
    static constexpr int kMaxSacnUniverse = 63998;
    // Numbers in a page's text.
    static constexpr int kPageFields = 6;

    // The default page p: net 0, sub-net 0, Art-Net universe p, sACN universe p + 1, both on.
    explicit QZDMXPageConfig(int page = 0);
    // Page p from a base: universes base + p (Art-Net wrapping as the port
    // address does), sACN on when single < 1 or single is p + 1.
    QZDMXPageConfig(int page, int net, int sub, int artuniv, int sacnuniv, int single);
    // "net,sub,artuniv,artnet on,sacnuniv,sacn on"; anything else, or a value out
    // of range, gives the default page (logged).
    static QZDMXPageConfig pageWithStringPage(const QString &text, int page);

    void defaultInit(int page);
    QString stringRepresentation() const;

    static bool isValidNet(int v) { return v >= 0 && v <= kMaxNet; }
    static bool isValidSubnet(int v) { return v >= 0 && v <= kMaxSubnet; }
    static bool isValidArtNetUniverse(int v) { return v >= -1 && v <= kMaxArtNetUniverse; }
    static bool isValidSacnUniverse(int v) { return v >= -1 && v <= kMaxSacnUniverse; }

    bool artnet_enabled() const { return m_artnet_enabled; }
    void setArtnet_enabled(bool v) { m_artnet_enabled = v; }
    bool sacn_enabled() const { return m_sacn_enabled; }
    void setSacn_enabled(bool v) { m_sacn_enabled = v; }
    int artnet_net() const { return m_artnet_net; }
    void setArtnet_net(int v) { m_artnet_net = v; }
    int artnet_subnet() const { return m_artnet_subnet; }
    void setArtnet_subnet(int v) { m_artnet_subnet = v; }
    int artnet_univ() const { return m_artnet_univ; }
    void setArtnet_univ(int v) { m_artnet_univ = v; }
    int sacn_univ() const { return m_sacn_univ; }
    void setSacn_univ(int v) { m_sacn_univ = v; }

    bool operator==(const QZDMXPageConfig &) const = default;

private:
    bool m_artnet_enabled = true;
    bool m_sacn_enabled = true;
    int m_artnet_net = 0;
    int m_artnet_subnet = 0;
    int m_artnet_univ = 0;
    int m_sacn_univ = 1;
};

} // namespace tessaline
