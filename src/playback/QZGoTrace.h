#pragma once

#include <QLoggingCategory>
#include <QString>

#include <atomic>

namespace tessaline {

// Debug lines (category "tessaline.go", on with
// QT_LOGGING_RULES="tessaline.go.debug=true") that follow every GO of a show
// from its door to the wire: the door and the answer given there, then the
// output pass that first wrote the levels of the fade it started, and how
// long after the answer that was.
// Threads: answered() and reportWritten() on the main thread; levelsWritten()
// on the output thread, which only compares and stores atomics (no lock, no
// allocation) and says whether the main thread has a line to write.
class QZGoTrace
{
public:
    static const QLoggingCategory &category();

    // A GO was answered at now (clock seconds). generation: the fade it
    // started (0: none started, the answer says why). The last GO's sent
    // line, when a pass wrote it and it is not told yet, comes first.
    void answered(const QString &door, const QString &answer, quint64 generation, double now);
    // Output thread: a pass wrote levels computed for that fade generation to
    // the outputs. True when this is the first pass to write the awaited GO.
    bool levelsWritten(quint64 generation, quint64 pass, double now);
    // Main thread: writes the line of the pass that first sent the GO.
    void reportWritten();

private:
    quint64 m_count = 0;       // GOs answered (main thread)
    quint64 m_awaitedGo = 0;   // the GO whose fade is awaited (main thread)
    double m_answeredAt = 0;   // main thread
    std::atomic<quint64> m_awaited{0};
    std::atomic<quint64> m_writtenPass{0};
    std::atomic<double> m_writtenAt{0};
};

} // namespace tessaline
