#pragma once

#include <QPointF>
#include <QString>
#include <QVariant>

// Decoding of channel and address properties and encoding of addresses in
// universe notation, for the patch and its imports and exports.
// Stateless; any thread (reads the universe preferences at each call).
namespace tessaline {

class QZStringUtilities
{
public:
    QZStringUtilities() = delete;

    // A number decoded from the value's text (up to any "@"): an int address
    // for "dim", a double a + b/5000 for a dotted "chan", else a float.
    static QVariant decodeNumericPropertyForKey(const QVariant &value, const QString &key);
    // (channel, number after its ".").
    static QPointF decodeChannelProperty(const QVariant &value);
    // "" below 1, plain up to 512 unless universe 1 is to be shown, else "u.n".
    static QString encodeUniverseNotation(qint64 address);
    // Both out-values are always written; the level is 100 without "@".
    static void decodeAddressLevelStringAddressLevel(const QString &text, qint64 &address, double &level);
    static QString stringWithLevelHexFormat(double level, bool hexFormat);
};

} // namespace tessaline
