/*
 * Keeps one process-wide pointer to the session that answers for the application, with a built-in
 * object standing in until one is installed.
 */
#include "cues/QZDocumentSession.h"

#include <atomic>

namespace tessaline {

namespace {

// Before the application answers: nothing restored, nothing counted.
class NoDocumentSession final : public QZDocumentSession
{
public:
    bool shouldRestoreLiveLevelsFromXML() const override { return false; }
    void documentDidOpen() override {}
    void documentDidClose() override {}
};

NoDocumentSession g_noSession;
std::atomic<QZDocumentSession *> g_session{&g_noSession};

} // namespace

QZDocumentSession &QZDocumentSession::installed()
{
    return *g_session.load();
}

void QZDocumentSession::install(QZDocumentSession *session)
{
    // Null becomes the built-in object, so installed() can dereference the pointer without a
    // check.
    g_session.store(session ? session : &g_noSession);
}

} // namespace tessaline
