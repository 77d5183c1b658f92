#pragma once

#include <QString>

#include <chrono>

namespace tessaline {

// Log lines that a flood from outside can repeat thousands of times a second
// (a refused command, "double-go prevented"): each kind is written the 1st,
// 2nd, 4th, 8th, ... time within a run, with the count so far, so a flood
// costs a few lines however long it lasts. A run ends after kQuiet without
// a line of its kind; the next line first says how many the run had in all
// when some went unwritten. A kind is the text with its numbers masked
// ("Cue 5 does not exist." and "Cue 6 does not exist." are one kind).
// Threads: any thread; one process-wide lock guards the runs.
class CTRepeatedLog
{
public:
    static constexpr std::chrono::seconds kQuiet{5};
    // Kinds followed at once; beyond it the one quiet longest is forgotten.
    static constexpr int kMaxKinds = 64;

    static void log(const QString &text);
    // The same under a kind the caller names, for texts that carry what a
    // stranger chose (a path, an origin) and would otherwise each be a kind.
    static void log(const QString &kind, const QString &text);
    // The kind a text belongs to.
    static QString kindOf(const QString &text);
    // Every run forgotten: the next line of each kind is written (tests that
    // judge a log start from there, whatever earlier tests flooded).
    static void forgetRuns();
};

} // namespace tessaline
