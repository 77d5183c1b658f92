#pragma once

// Peak resident memory of one benchmark. Made when the benchmark starts:
// freed memory may first go back to the system, then the kernel's high-water
// mark restarts from what is resident now, so the figure also counts what the
// process already holds. Where the mark cannot be reset, the process's peak
// so far.
#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

class PeakMemory
{
public:
    explicit PeakMemory(bool giveBack = true)
    {
        if (giveBack)
            malloc_trim(0);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        m_reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    }

    double megabytes() const
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (m_reset && status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
        return processPeakMegabytes();
    }

    void report(benchmark::State &state) const { state.counters["peak_MB"] = megabytes(); }

    // The process's peak since it started.
    static double processPeakMegabytes()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_maxrss) / 1024.0;
    }

private:
    bool m_reset = false;
};
