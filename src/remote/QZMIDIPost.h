#pragma once

// What the MIDI listener queues and announces: a message or a timecode, with
// the kind that picks its notification.
// Threads: made on the receiving thread, then handed whole to the main
// thread; never shared while changed.
namespace tessaline {

class QZMIDIPost
{
public:
    // The post kinds, each announced under its own notification.
    enum Kind { Control = 0, Data = 1, MSC = 2, MackieControl = 3, Timecode = 4 };

    virtual ~QZMIDIPost() = default;
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }

protected:
    QZMIDIPost() = default;
    explicit QZMIDIPost(int type) : m_type(type) {}
    QZMIDIPost(const QZMIDIPost &) = default;
    QZMIDIPost &operator=(const QZMIDIPost &) = default;

private:
    int m_type = Data;
};

} // namespace tessaline
