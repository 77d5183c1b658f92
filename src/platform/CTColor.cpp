/*
 * Builds colours from RGB, HSB or CMYK numbers and converts between them by plain arithmetic. A
 * colour keeps its numbers in m_c and the way to read them in m_space, so code that reads m_c
 * directly has to know which kind it holds. The red, green and blue getters settle that, and HSB,
 * changes of space and drawing are built on them.
 */
#include "platform/CTColor.h"

#include <algorithm>
#include <cmath>

namespace tessaline {

CTColor CTColor::colorWithCalibratedRed(double red, double green, double blue, double alpha)
{
    return colorWithRGB(Space::CalibratedRGB, red, green, blue, alpha);
}

CTColor CTColor::colorWithRGB(Space space, double red, double green, double blue, double alpha)
{
    CTColor c;
    // Three RGB numbers cannot be read as four inks, so a request for the CMYK space is stored as
    // device RGB.
    c.m_space = space == Space::DeviceCMYK ? Space::DeviceRGB : space;
    c.m_c[0] = red;
    c.m_c[1] = green;
    c.m_c[2] = blue;
    c.m_alpha = alpha;
    return c;
}

CTColor CTColor::colorWithHueSaturationBrightness(double hue, double saturation, double brightness,
                                                  double alpha, Space space)
{
    // Only the fraction counts: hue 1 becomes 0 and -0.25 becomes 0.75.
    const double h = hue - std::floor(hue);
    const double sector = h * 6.0;
    // A tiny negative hue can round to exactly 1 above and give sector 6; the limit keeps it in
    // the last sector, where f = 1 still yields red.
    const int i = std::min(5, static_cast<int>(std::floor(sector)));
    const double f = sector - i;
    const double v = brightness;
    const double p = v * (1.0 - saturation);
    const double q = v * (1.0 - saturation * f);
    const double t = v * (1.0 - saturation * (1.0 - f));
    double r = v, g = v, b = v;
    // Hue 0.5 at full saturation and brightness gives sector 3 with f = 0, so p = 0 and q = 1: red
    // 0, green 1, blue 1.
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    return colorWithRGB(space, r, g, b, alpha);
}

CTColor CTColor::colorWithDeviceCyanMagentaYellowBlack(double cyan, double magenta, double yellow,
                                                       double black, double alpha)
{
    CTColor c;
    c.m_space = Space::DeviceCMYK;
    c.m_c[0] = cyan;
    c.m_c[1] = magenta;
    c.m_c[2] = yellow;
    c.m_c[3] = black;
    c.m_alpha = alpha;
    return c;
}

double CTColor::redComponent() const
{
    // Cyan 0.25 with black 0.5 leaves red 0.25; inks that add up to more than 1 leave 0.
    return isRGB() ? m_c[0] : 1.0 - std::min(1.0, m_c[0] + m_c[3]);
}

double CTColor::greenComponent() const
{
    return isRGB() ? m_c[1] : 1.0 - std::min(1.0, m_c[1] + m_c[3]);
}

double CTColor::blueComponent() const
{
    return isRGB() ? m_c[2] : 1.0 - std::min(1.0, m_c[2] + m_c[3]);
}

CTColor::HSB CTColor::hsbComponents() const
{
    const double r = redComponent(), g = greenComponent(), b = blueComponent();
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double delta = mx - mn;
    HSB hsb;
    hsb.brightness = mx;
    hsb.saturation = mx > 0.0 ? delta / mx : 0.0;
    if (delta > 0.0) {
        double h;
        if (mx == r)
            h = (g - b) / delta;
        else if (mx == g)
            h = 2.0 + (b - r) / delta;
        else
            h = 4.0 + (r - g) / delta;
        h /= 6.0;
        // Red 1, green 0, blue 0.5 gives -0.5 sixths, about -0.083, which wraps to about 0.917.
        if (h < 0.0)
            h += 1.0;
        hsb.hue = h;
    }
    return hsb;
}

CTColor::CMYK CTColor::cmykComponents() const
{
    CMYK out;
    out.alpha = m_alpha;
    if (!isRGB()) {
        out.cyan = m_c[0];
        out.magenta = m_c[1];
        out.yellow = m_c[2];
        out.black = m_c[3];
        return out;
    }
    const double k = 1.0 - std::max({m_c[0], m_c[1], m_c[2]});
    out.black = k;
    // Pure black has k = 1 and would divide by zero, so its other inks stay 0. RGB 0.5, 0.25, 0
    // gives black 0.5, cyan 0, magenta 0.5 and yellow 1.
    if (k < 1.0) {
        out.cyan = (1.0 - m_c[0] - k) / (1.0 - k);
        out.magenta = (1.0 - m_c[1] - k) / (1.0 - k);
        out.yellow = (1.0 - m_c[2] - k) / (1.0 - k);
    }
    return out;
}

CTColor CTColor::colorUsingColorSpace(Space space) const
{
    if (space == m_space)
        return *this;
    if (space == Space::DeviceCMYK) {
        const CMYK k = cmykComponents();
        return colorWithDeviceCyanMagentaYellowBlack(k.cyan, k.magenta, k.yellow, k.black, k.alpha);
    }
    return colorWithRGB(space, redComponent(), greenComponent(), blueComponent(), m_alpha);
}

QColor CTColor::toQColor() const
{
    // std::clamp would pass NaN through, so it is turned into 0 first.
    auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(unit(redComponent())), static_cast<float>(unit(greenComponent())),
                            static_cast<float>(unit(blueComponent())), static_cast<float>(unit(m_alpha)));
}

} // namespace tessaline
