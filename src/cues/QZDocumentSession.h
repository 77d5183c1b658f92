#pragma once

namespace tessaline {

// What the application answers to shows being read and closed: whether a show
// read now may bring back the live levels it stored, and which shows count as
// open. The application installs its answer at start-up; until then no show
// restores live levels and opening or closing one is not counted.
// Threads: installed once at start-up, before any show is read; the installed
// pointer is atomic and the installed object answers from any thread.
class QZDocumentSession
{
public:
    virtual ~QZDocumentSession() = default;
    virtual bool shouldRestoreLiveLevelsFromXML() const = 0;
    virtual void documentDidOpen() = 0;
    virtual void documentDidClose() = 0;

    // The installed session, never null.
    static QZDocumentSession &installed();
    // Not owned: it must outlive every show. nullptr puts the default back.
    static void install(QZDocumentSession *session);
};

} // namespace tessaline
