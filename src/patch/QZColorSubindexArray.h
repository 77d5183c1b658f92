#pragma once

#include <QtGlobal>

#include <array>

namespace tessaline {

// The values of the colour subindices 16 to 36 and of the frame subindex 1,
// from which a channel's colour-mix type and display colour are found.
// -1 means "not set". A plain value; its holder guards it.
class QZColorSubindexArray
{
public:
    static constexpr qint64 kFirstColorSubindex = 16;
    static constexpr qint64 kLastColorSubindex = 36;

    QZColorSubindexArray();

    // Values for other subindices are ignored.
    void setSubindexValue(qint64 subindex, float value);
    bool containsSubindex(qint64 subindex) const;
    float valueForSubindex(qint64 subindex) const;

private:
    float *slot(qint64 subindex);
    const float *slot(qint64 subindex) const;

    std::array<float, kLastColorSubindex - kFirstColorSubindex + 1> m_array;
    float m_frame_value = -1.0f;
};

} // namespace tessaline
