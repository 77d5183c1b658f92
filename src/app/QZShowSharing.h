#pragma once

#include "remote/QZShowWebActions.h"
#include "remote/QZShowWebPages.h"

#include <QImage>
#include <QString>

#include <functional>
#include <map>

namespace tessaline {

class QZCommandLineController;
class QZCueDocument;
class QZLiveController;
class QZNetSharingDelegate;
class TessalineAppDelegate;

// One open show's part in HTTP sharing: its pages, registered with the
// application delegate for as long as this object lives (the show window
// keeps one), with commands going to the show's command line. What belongs to
// the windows (the display mode and parameter buttons, the cue label, the
// channel display's picture, the pages of the cue and patch windows) comes
// through hooks the window layer sets; without them the buttons for the
// display mode and the cue list still work on the show itself.
// Main thread.
class QZShowSharing final : public QZShowWebActions
{
public:
    struct Hooks
    {
        // Answers whether it handled the button.
        std::function<bool(const QString &name)> pageButton;
        std::function<QString()> cueLabel;
        std::function<QImage()> displayImage;
        std::map<QString, QZNetSharingDelegate *> pageOwners;
    };

    // commandLine and live may be null (commands are then logged and dropped;
    // there is no live page).
    QZShowSharing(TessalineAppDelegate &app, QZCueDocument &document, QZCommandLineController *commandLine,
                  QZLiveController *live, Hooks hooks = {});
    ~QZShowSharing() override;
    QZShowSharing(const QZShowSharing &) = delete;
    QZShowSharing &operator=(const QZShowSharing &) = delete;

    QZShowWebPages &pages() { return m_pages; }
    Hooks &hooks() { return m_hooks; }

    QString netSharingAddress() const override;
    QString interpretExternalCommandString(const QString &command) override;
    void performPageButton(const QString &name) override;
    QString cueLabel() const override;
    QImage displayImage() override;
    QZNetSharingDelegate *pageOwner(const QString &page) override;

private:
    TessalineAppDelegate &m_app;
    QZCueDocument &m_doc;
    QZCommandLineController *m_commandLine;
    Hooks m_hooks;
    QZShowWebPages m_pages;
};

} // namespace tessaline
