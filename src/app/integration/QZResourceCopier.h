#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace tessaline {

// The Help menu's actions that copy our example files out of the program's
// resources (never over an existing file) and open our web pages, the
// support page and the user's library folder.
// Main thread.
class QZResourceCopier
{
public:
    using URLOpener = std::function<void(const QUrl &)>;

    // resources: the program's resources folder; downloads: where copies go;
    // profiles: the user's dimmer profile file (empty: the user's own).
    QZResourceCopier(QString resources, QString downloads, URLOpener opener = {}, QString profiles = {});
    // The installed resources folder and the user's downloads folder.
    QZResourceCopier();

    // name begins with "/"; a leading "~" of the destination is expanded.
    // Success tells the user the message (when given); failure reports the
    // error as a status message that alerts.
    bool copyFileNamedToPathMessage(const QString &name, const QString &destination, const QString &message);

    bool copyBuiltinScripts();
    // Our shipped dimmer profiles into the user's profile file, to edit and
    // keep there (an existing file is left alone and the copy refused).
    bool copyUserProfiles();
    // The two-scene demo show into the downloads folder.
    bool copyOSCTwoSceneFiles();
    void copyArduinoSketches();
    void openD2XXDownloadPage();
    void openQZWebsite();
    void showSupportQuillane();
    // The manual shipped beside the program: this README and the operator's
    // reference (every command key and OSC address). A manual that is not
    // there is said, not opened.
    bool openManual();
    bool openOperatorReference();
    void openUserLibraryFolder();

private:
    bool openShippedDocument(const QString &name);

    QString m_resources;
    QString m_downloads;
    QString m_profiles;
    URLOpener m_open;
};

} // namespace tessaline
