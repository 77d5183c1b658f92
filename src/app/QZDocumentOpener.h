#pragma once

#include <QString>

namespace tessaline {

// What the application delegate asks of whoever keeps the open shows (the
// windows, or a headless stand-in): how many are open, opening one, and the
// file of the last one. Main thread.
class QZDocumentOpener
{
public:
    virtual ~QZDocumentOpener() = default;
    virtual int numberOfOpenDocuments() const = 0;
    virtual bool openUntitledDocument() = 0;
    virtual bool openDocumentAtPath(const QString &path) = 0;
    // Opens the show of a file with the contents of another (a copy saved
    // since), marked changed: saving writes the copy's contents to the show.
    virtual bool openDocumentAtPathFromCopy(const QString &path, const QString &copy) = 0;
    // Puts the contents of a copy into the open show of a file, in place:
    // the show stays the show of its file, marked changed, and what is on
    // stage stays there. False when that show is not open or the copy cannot
    // be read.
    virtual bool takeCopyIntoOpenDocument(const QString & /*path*/, const QString & /*copy*/) { return false; }
    // The file of the last show in the list; empty for an untitled show or none.
    virtual QString lastDocumentPath() const = 0;
    // Closes every show (quit); their windows tear their live connections down.
    virtual void closeAllDocuments() = 0;
};

} // namespace tessaline
