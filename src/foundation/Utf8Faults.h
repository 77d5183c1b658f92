#pragma once

#include <QByteArray>
#include <QString>

namespace tessaline {

// How bytes that do not decode as UTF-8 fail: a text with well-formed
// multi-byte sequences and a few faulty bytes is UTF-8 that was damaged; one
// with no multi-byte sequence at all was written in a single-byte encoding.
// Stateless; any thread.
struct Utf8Faults
{
    qint64 faultyBytes = 0;
    qint64 firstFaultLine = 0; // from 1; 0 when there is no fault
    qint64 multibyteSequences = 0;

    static Utf8Faults ofData(const QByteArray &bytes);
    // UTF-8 with faults, not a single-byte encoding.
    bool isDamagedUtf8() const { return faultyBytes > 0 && multibyteSequences > 0; }
    // What the reader tells the operator after reading such bytes.
    QString noteForDamagedUtf8() const;
    QString noteForSingleByteEncoding(const QString &encoding) const;
};

} // namespace tessaline
