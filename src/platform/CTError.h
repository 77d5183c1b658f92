#pragma once

#include <QString>

// A failure with its texts, handed to alerts and logs (the platform error object).
// A value type; copy freely between threads.
namespace tessaline {

struct CTError
{
    QString domain;
    qint64 code = 0;
    QString localizedDescription;   // what failed, in a sentence
    QString localizedFailureReason; // why, or empty when unknown

    // The full text written to the log and shown under "Details...".
    QString description() const;
};

} // namespace tessaline
