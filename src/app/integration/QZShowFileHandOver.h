#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessaline {

// One show file, one console: a start that names shows while a console
// runs on the session bus hands them to that console and ends, so a show
// is never open in two consoles whose saves and temporary copies would
// write over each other's. The running console publishes "openFiles" at
// kObjectPath on its well-known name; the shows open there, and come to
// the front, as the operator's File › Open would open them.
// Main thread.
class QZShowFileHandOver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tessaline.Console")

public:
    static constexpr const char *kObjectPath = "/console";
    static constexpr const char *kInterfaceName = "org.tessaline.Console";
    static constexpr int kMaxFiles = 256;

    using Opener = std::function<void(const QString &path)>;
    // Publishes the console's hand-over object; without a bus it stays unpublished.
    explicit QZShowFileHandOver(Opener opener);
    ~QZShowFileHandOver() override;

    // For main(): sends the files (made absolute) to a console running on
    // the session bus; true when it took them (this start should then end).
    static bool handOverToRunningConsole(const QStringList &files);

public Q_SLOTS:
    // Opens each show once the call is answered (a question one of them
    // asks never holds the start that handed them over).
    void openFiles(const QStringList &paths);

private:
    Opener m_opener;
    bool m_published = false;
};

} // namespace tessaline
