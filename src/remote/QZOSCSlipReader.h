#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Cuts a TCP byte stream into SLIP frames. Every END (0xC0) closes the frame
// in progress, when it holds bytes, and opens the next one, so
// "C0 m1 C0 m2 C0" gives m1 and m2; bytes before the first END are ignored.
// A frame keeps its first kFrameCapacity bytes; the rest are dropped.
// Reads may split the stream anywhere, even inside an escape.
// Threads: one reader per connection, used by that connection's thread only.
namespace tessaline {

class QZOSCSlipReader
{
public:
    static constexpr std::size_t kFrameCapacity = 4096;
    static constexpr std::uint8_t kEnd = 0xC0;
    static constexpr std::uint8_t kEsc = 0xDB;
    static constexpr std::uint8_t kEscEnd = 0xDC;
    static constexpr std::uint8_t kEscEsc = 0xDD;

    // Calls onFrame(bytes, length) for every frame completed by these bytes.
    template <typename OnFrame>
    void addBytes(const std::uint8_t *bytes, std::size_t length, OnFrame &&onFrame)
    {
        for (std::size_t i = 0; i < length; ++i) {
            if (addByte(bytes[i])) {
                onFrame(m_frame.data(), m_length);
                m_length = 0;
                m_cut = false;
            }
        }
    }

    // A stalled peer: the frame in progress is dropped, the next starts at END.
    void discardFrame();
    // Inside onFrame: whether the frame lost bytes past kFrameCapacity.
    bool frameWasCut() const { return m_cut; }
    bool inFrame() const { return m_inFrame; }

private:
    // True when the byte completed a frame; the caller then empties it.
    bool addByte(std::uint8_t byte);

    std::array<std::uint8_t, kFrameCapacity> m_frame{};
    std::size_t m_length = 0;
    bool m_inFrame = false;
    bool m_escape = false;
    bool m_cut = false;
};

} // namespace tessaline
