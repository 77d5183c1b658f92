#pragma once

#include <QString>

#include <optional>

namespace tessaline {

// Where the command line echoes to remote peers (the OSC sender fills it in).
// Main thread.
class QZCommandLineFeedback
{
public:
    virtual ~QZCommandLineFeedback() = default;
    // The command text as typed, or none once the command has executed.
    virtual void commandLineChanged(const std::optional<QString> &text) = 0;
    // The dimmer under check ("%i"), or "" for none.
    virtual void dimmerCheckChanged(const QString &dimmer) = 0;
};

} // namespace tessaline
