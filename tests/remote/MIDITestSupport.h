/*
 * Replaces both MIDI directions with objects that keep everything in a State shared with the test.
 * The test holds its own pointer to that State, so it can set names and failure codes beforehand
 * and read the results even after the port is gone. Incoming bytes travel from
 * playFromReceivingThread to the handler that open stored, so the port has to be opened before
 * anything is played.
 */
#pragma once

// Stand-ins for the system's MIDI ports: an input whose bytes the test plays
// in from a thread of its own, and an output that records what is sent.
#include "remote/QZMIDIByteParser.h"
#include "remote/QZMIDIInputPort.h"
#include "remote/QZMIDIOutputPort.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>
#include <thread>
#include <vector>

namespace tessaline::test {

inline QByteArray midiBytes(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(char(b));
    return out;
}

class FakeMIDIInput final : public QZMIDIInputPort
{
public:
    struct State
    {
        QStringList sources{QStringLiteral("Keys"), QStringLiteral("Box")};
        QList<int> connected;
        int openStatus = 0;
        // No source has index -1, so by default every connection succeeds.
        int failingSource = -1;
        bool open = false;
        BytesHandler handler;
    };
    explicit FakeMIDIInput(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    ~FakeMIDIInput() override { close(); }

    int open(BytesHandler handler) override
    {
        // A failing open stores no handler and leaves the port marked closed.
        if (m_state->openStatus != 0)
            return m_state->openStatus;
        m_state->handler = std::move(handler);
        m_state->open = true;
        return 0;
    }
    // The handler and the connected list stay as they are; only disconnectAll empties the list.
    void close() override { m_state->open = false; }
    QStringList sourceNames() override { return m_state->sources; }
    int connectSource(int index) override
    {
        if (index == m_state->failingSource)
            return -5;
        m_state->connected.append(index);
        return 0;
    }
    void disconnectAll() override { m_state->connected.clear(); }

private:
    std::shared_ptr<State> m_state;
};

// Plays bytes in the way the system does: from a thread that is not the main one.
inline void playFromReceivingThread(const FakeMIDIInput::State &state, const QByteArray &bytes)
{
    // Joining before the return keeps the captured references valid and means the handler has
    // finished when the caller goes on. Work it handed to the main thread may still be waiting.
    std::thread([&] { state.handler(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())); })
        .join();
}

class FakeMIDIOutput final : public QZMIDIOutputPort
{
public:
    struct State
    {
        QStringList destinations{QStringLiteral("Desk"), QStringLiteral("Faders")};
        int openStatus = 0;
        int sendStatus = kSent;
        QList<QPair<QString, QByteArray>> sent;
        int rescans = 0;
    };
    explicit FakeMIDIOutput(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    int open() override { return m_state->openStatus; }
    QStringList destinationNames() override { return m_state->destinations; }
    void rescan() override { ++m_state->rescans; }
    int send(const QString &destination, const std::uint8_t *bytes, std::size_t length) override
    {
        // Checked before the preset status, so an unknown destination gives kNoDestination even
        // when a send failure is set up.
        if (!m_state->destinations.contains(destination))
            return kNoDestination;
        if (m_state->sendStatus != kSent)
            return m_state->sendStatus;
        // The bytes are copied, so the caller's buffer may go away after the call; refused sends
        // are not recorded.
        m_state->sent.append({destination, QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(length))});
        return kSent;
    }

private:
    std::shared_ptr<State> m_state;
};

} // namespace tessaline::test
