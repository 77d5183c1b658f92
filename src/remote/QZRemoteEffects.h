#pragma once

#include <QString>

// What remote control needs of a show's effects, sequences and faders, which
// their own subsystem provides; the application fills it per show.
// Main thread.
namespace tessaline {

class QZOSCMessage;

class QZRemoteEffects
{
public:
    virtual ~QZRemoteEffects() = default;
    // Each answers why it changed nothing (no effect or sequence of that
    // name), empty when it acted.
    virtual QString executeEFXScript(const QString &script) = 0;
    virtual QString executeSEQScript(const QString &script) = 0;
    // Cue actions 41-46 (start, stop, step, clear, master, rate) and 51-52
    // (sequence start, stop) with their parameter.
    virtual void executeEffectAction(int actionType, const QString &parameter) = 0;
    virtual void executeSequenceAction(int actionType, const QString &parameter) = 0;
    // Faders, numbered from 0; each refreshes its display itself.
    virtual void nextAllFaders() = 0;
    virtual void prevAllFaders() = 0;
    virtual void setLevelFaderIndex(float percent, int index) = 0;
    virtual void nextForFaderIndex(int index) = 0;
    virtual void prevForFaderIndex(int index) = 0;
    virtual void faderOSCMessageReceived(const QZOSCMessage &message) = 0;
};

} // namespace tessaline
