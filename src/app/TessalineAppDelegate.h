#pragma once

#include <atomic>

namespace tessaline {

// What the application as a whole answers to the show model: whether a show
// being read may bring back the live levels it stored, which only the first
// show opened in a session does. Shows count themselves open once a read has
// succeeded and closed when they go away.
// Any thread; the count is atomic.
class TessalineAppDelegate
{
public:
    TessalineAppDelegate() = delete;

    // YES only while no show is open and the "restore_live_output" preference is on.
    static bool shouldRestoreLiveLevelsFromXML();
    static void documentDidOpen();
    static void documentDidClose();
    static int numberOfOpenDocuments();
    // Makes shows ask the delegate the questions above; called at start-up.
    static void installDocumentSession();

private:
    static std::atomic<int> s_openDocuments;
};

} // namespace tessaline
