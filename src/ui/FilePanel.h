#pragma once

#include <QStringList>

#include <functional>

class QObject;
class QWidget;

namespace tessaline {
class CTDocument;
}

namespace tessaline::FilePanel {

// What a file panel asks for.
struct Request {
    QString title;
    // The folder the panel opens in, or the file name it proposes (a bare
    // name, or none, in the home folder).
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

// Where a save panel proposes a file of this name: in the folder of the
// show's file, else (a show never saved, or its folder gone) in the home
// folder; never the folder the program was started from, which means
// nothing to the operator.
QString pathInShowFolder(const CTDocument &show, const QString &name);

// "Files (*.a *.b)" for file types "a" and "b".
QString filterForTypes(const QStringList &types);

} // namespace tessaline::FilePanel
