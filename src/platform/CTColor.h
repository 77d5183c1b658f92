#pragma once

#include <QColor>
#include <QString>

namespace tessaline {

// A colour value: components as doubles with the colour space they are given in.
// RGB spaces hold red, green, blue; the CMYK space holds cyan, magenta, yellow and
// black. Components are kept exactly as given (no clamping, no 16-bit rounding), so
// "%f" texts round-trip; QColor is made only for drawing.
// A plain value: owns nothing, usable on any thread.
class CTColor
{
public:
    enum class Space { CalibratedRGB, GenericRGB, DeviceRGB, SRGB, DeviceCMYK };

    struct CMYK
    {
        double cyan = 0, magenta = 0, yellow = 0, black = 0, alpha = 1;
    };
    struct HSB
    {
        double hue = 0, saturation = 0, brightness = 0;
    };

    // Opaque black in calibrated RGB.
    CTColor() = default;

    static CTColor colorWithCalibratedRed(double red, double green, double blue, double alpha = 1.0);
    static CTColor colorWithRGB(Space space, double red, double green, double blue, double alpha = 1.0);
    // Hue, saturation and brightness in 0..1 (hue 1 is red again), in the given RGB space.
    static CTColor colorWithHueSaturationBrightness(double hue, double saturation, double brightness,
                                                    double alpha = 1.0,
                                                    Space space = Space::CalibratedRGB);
    static CTColor colorWithDeviceCyanMagentaYellowBlack(double cyan, double magenta, double yellow,
                                                         double black, double alpha = 1.0);

    Space colorSpace() const { return m_space; }
    bool isRGB() const { return m_space != Space::DeviceCMYK; }

    // RGB components; a CMYK colour is converted first.
    double redComponent() const;
    double greenComponent() const;
    double blueComponent() const;
    double alphaComponent() const { return m_alpha; }

    // Hue (0 for greys), saturation (0 for black) and brightness of the RGB components.
    HSB hsbComponents() const;
    double hueComponent() const { return hsbComponents().hue; }
    double saturationComponent() const { return hsbComponents().saturation; }
    double brightnessComponent() const { return hsbComponents().brightness; }

    // Device CMYK with full black generation: black = 1 - max(r, g, b); a CMYK colour
    // answers its own components.
    CMYK cmykComponents() const;

    // The same colour tagged with another space. There is no colour management here:
    // RGB spaces share their numbers; CMYK converts through the formulas above.
    CTColor colorUsingColorSpace(Space space) const;

    // For drawing only: components clamped to 0..1.
    QColor toQColor() const;

    bool operator==(const CTColor &other) const = default;

private:
    Space m_space = Space::CalibratedRGB;
    double m_c[4] = {0, 0, 0, 0};
    double m_alpha = 1.0;
};

} // namespace tessaline
