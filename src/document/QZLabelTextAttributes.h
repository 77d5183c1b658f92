#pragma once

#include "platform/CTColor.h"

#include <QFont>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tessaline {

// How a display label's text is drawn: a font and a foreground colour. The
// same attributes measure the text and draw it, so a label's hit area is
// the area its text covers.
// A plain value; fonts need the GUI application. Main thread.
class QZLabelTextAttributes
{
public:
    static constexpr double kLabelFontSize = 9.0;

    QZLabelTextAttributes() = default;
    QZLabelTextAttributes(const QFont &font, const std::optional<CTColor> &foregroundColor)
        : m_font(font), m_foregroundColor(foregroundColor)
    {
    }

    // The platform's label font at the given size.
    static QFont labelFontOfSize(double pointSize = kLabelFontSize);
    // The named font at the size; nullopt when no such font is installed.
    static std::optional<QFont> fontWithNameSize(const QString &family, double pointSize);

    const QFont &font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    const std::optional<CTColor> &foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(const std::optional<CTColor> &color) { m_foregroundColor = color; }

    QSizeF sizeOfText(const QString &text) const;

    bool operator==(const QZLabelTextAttributes &other) const = default;

private:
    QFont m_font = labelFontOfSize();
    std::optional<CTColor> m_foregroundColor;
};

} // namespace tessaline
