#pragma once

#include <QStringList>

#include <functional>

class QObject;
class QWidget;

namespace tessaline::FilePanel {

// What a file panel asks for.
struct Request {
    QString title;
    // The folder the panel opens in, or the file name it proposes.
    QString path;
    QString filter = {};
    bool save = false;
    // Saving: the ending given to a name typed without one.
    QString defaultSuffix = {};
    // Opening: the label of the file-name field; empty keeps the panel's own.
    QString message = {};
    // The label of the accept button; empty keeps the panel's own.
    QString acceptLabel = {};
    // For finding the panel among the window's children.
    QString objectName = {};
};

// A window-modal panel on parent, deleted once it closes: saving asks for a
// name, opening takes only a file that exists. The chosen path goes to
// chosen while receiver lives (none: while the panel does).
void run(QWidget *parent, const Request &request, std::function<void(const QString &)> chosen,
         const QObject *receiver = nullptr);

// "Files (*.a *.b)" for file types "a" and "b".
QString filterForTypes(const QStringList &types);

} // namespace tessaline::FilePanel
