#pragma once

// Pictures of the windows as a test leaves them, for a person to look at:
// saved only when TESSALINE_SCREENSHOT_DIR names a folder (the README's
// pictures, a look under Xvfb with a window manager).
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace tessaline::test {

inline QString screenshotPath(const char *name)
{
    const QString folder = qEnvironmentVariable("TESSALINE_SCREENSHOT_DIR");
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(name);
}

// The window as it draws itself.
inline void saveScreenshot(QWidget &window, const char *name)
{
    if (const QString path = screenshotPath(name); !path.isEmpty())
        window.grab().save(path);
}

// The whole screen, window manager frames included.
inline void saveScreenScreenshot(const char *name)
{
    if (const QString path = screenshotPath(name); !path.isEmpty())
        if (QScreen *screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(path);
}

} // namespace tessaline::test
