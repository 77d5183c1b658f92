/*
 * Sets up file dialogs from a request and works out the paths and filters that callers put into
 * one. A panel is opened without blocking, and the choice comes back through a callback.
 */
#include "ui/FilePanel.h"

#include "platform/CTDocument.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace tessaline::FilePanel {

void run(QWidget *parent, const Request &request, std::function<void(const QString &)> chosen,
         const QObject *receiver)
{
    // An empty path opens the home folder, "list.txt" becomes that name inside the home folder,
    // and an absolute path is used as given.
    const QString path = request.path.isEmpty()                   ? QDir::homePath()
                         : QFileInfo(request.path).isRelative() ? QDir::home().filePath(request.path)
                                                                  : request.path;
    auto *panel = new QFileDialog(parent, request.title, path, request.filter);
    if (!request.objectName.isEmpty())
        panel->setObjectName(request.objectName);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    if (request.save) {
        panel->setAcceptMode(QFileDialog::AcceptSave);
        if (!request.defaultSuffix.isEmpty())
            panel->setDefaultSuffix(request.defaultSuffix);
    } else {
        panel->setFileMode(QFileDialog::ExistingFile);
        if (!request.message.isEmpty())
            panel->setLabelText(QFileDialog::FileName, request.message);
    }
    if (!request.acceptLabel.isEmpty())
        panel->setLabelText(QFileDialog::Accept, request.acceptLabel);
    // fileSelected comes only when a file is accepted, so cancelling calls nothing. The receiver
    // is the connection's context: once it is destroyed, the choice is dropped.
    QObject::connect(panel, &QFileDialog::fileSelected, receiver ? receiver : panel, std::move(chosen));
    panel->open();
}

QString pathInShowFolder(const CTDocument &show, const QString &name)
{
    const QString file = show.fileURL();
    const QDir folder = QFileInfo(file).absoluteDir();
    // The empty name is tested on its own, because a folder derived from it could exist without
    // being the show's.
    return (!file.isEmpty() && folder.exists() ? folder : QDir::home()).filePath(name);
}

QString filterForTypes(const QStringList &types)
{
    QStringList patterns;
    for (const QString &type : types)
        patterns.append(QStringLiteral("*.") + type);
    return QStringLiteral("Files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace tessaline::FilePanel
