#pragma once

#include <QList>
#include <QtGlobal>

namespace tessaline {

// A level in percent paired with an index; the colour conversions put the
// subindex of the parameter the level belongs to in the index.
// A plain value: owns nothing, usable on any thread.
class QZIndexedLevelRef
{
public:
    QZIndexedLevelRef() = default;
    QZIndexedLevelRef(double level, qint64 index) : m_level(level), m_index(index) {}

    double level() const { return m_level; }
    void setLevel(double level) { m_level = level; }
    qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }

    bool operator==(const QZIndexedLevelRef &other) const = default;

private:
    double m_level = 0.0;
    qint64 m_index = 0;
};

using QZIndexedLevelRefList = QList<QZIndexedLevelRef>;

} // namespace tessaline
