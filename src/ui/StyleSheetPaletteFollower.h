#pragma once

#include <QObject>

namespace tessaline {

// Keeps every widget on the application palette while an application style
// sheet is set. The style sheet's style gives each widget it polishes the
// palette of that moment, so a later change of the application palette (the
// desktop switching between light and dark) would reach the windows but not
// the widgets inside them. After each change the sheet is applied again,
// once the change has gone round, which polishes them with the new palette.
// Owned by the application; main thread.
class StyleSheetPaletteFollower : public QObject
{
public:
    // Installs the follower once for the running application.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit StyleSheetPaletteFollower(QObject &application);
    void repolish();

    bool m_pending = false;
};

} // namespace tessaline
