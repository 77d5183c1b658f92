#pragma once

#include <QString>

namespace tessaline {

class QZOperatorQuestions;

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
    // Opens an untitled show of the last session again under its key (so
    // its live-state record comes back with it), with the contents of its
    // temporary copy when there is one, marked changed.
    virtual bool openUntitledDocumentFromCopy(const QString & /*copy*/, const QString & /*key*/) { return false; }
    // Puts the contents of a copy into the open show of a file, in place:
    // the show stays the show of its file, marked changed, and what is on
    // stage stays there. False when that show is not open or the copy cannot
    // be read.
    virtual bool takeCopyIntoOpenDocument(const QString & /*path*/, const QString & /*copy*/) { return false; }
    // The questions of the open show of a file (which hold its doors while
    // one is open); none when that show is not open.
    virtual QZOperatorQuestions *questionsOfOpenDocument(const QString & /*path*/) { return nullptr; }
    // After the launch's shows are back on stage: the shows opened without
    // their cues (a crashed session's stage comes back before a big show's
    // cues are read) read their files whole.
    virtual void readCuesOfShowsOpenedStageFirst() {}
    // The file of the last show in the list; empty for an untitled show or none.
    virtual QString lastDocumentPath() const = 0;
    // Closes every show (quit); their windows tear their live connections down.
    virtual void closeAllDocuments() = 0;
};

} // namespace tessaline
