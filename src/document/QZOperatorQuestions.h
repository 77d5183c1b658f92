#pragma once

#include "foundation/AlertPresenter.h"

#include <QString>

#include <memory>

namespace tessaline {

// The questions one show has open to the operator: a record's "Replace?",
// a delete, the offer of a newer temporary copy, whether to put the last
// session's stage back. While one is open, the operator's answer decides
// what the show is, so no door programs it: D-Bus, OSC, MIDI and the web
// all ask open() and refuse with kOpenMessage (Hold and Stop still act).
// One question at a time: a second is not asked while one is open.
// Threads: main thread only.
class QZOperatorQuestions
{
public:
    static constexpr const char *kOpenMessage =
        "A question is open in the show window: answer it before giving another command.";

    // owner: what alerts of this show carry as theirs (the document).
    explicit QZOperatorQuestions(const void *owner) : m_owner(owner) {}
    QZOperatorQuestions(const QZOperatorQuestions &) = delete;
    QZOperatorQuestions &operator=(const QZOperatorQuestions &) = delete;

    bool open() const { return *m_open > 0; }
    // Whether a door's command text (pieces separated by ";") may run while
    // a question is open: only Hold, Stop and Panic, which program nothing
    // and may be needed at once.
    static bool allowedWhileOpen(const QString &command);
    // Whether a door refuses that command now.
    bool holds(const QString &command) const { return open() && !allowedWhileOpen(command); }
    const void *owner() const { return m_owner; }

    // Asks through the alert presenter as this show's question: the doors
    // wait while it is up. The index of the button pressed.
    int ask(AlertRequest request);

    // Holds the show's doors for as long as it lives (a question that is
    // not an alert: a sheet, a remote-answerable overwrite question). It
    // may outlive the show (a show closed under its question at a quit).
    class Asking
    {
    public:
        explicit Asking(const QZOperatorQuestions &questions) : m_open(questions.m_open) { ++*m_open; }
        ~Asking() { --*m_open; }
        Asking(const Asking &) = delete;
        Asking &operator=(const Asking &) = delete;

    private:
        std::shared_ptr<int> m_open;
    };

private:
    const void *m_owner;
    std::shared_ptr<int> m_open = std::make_shared<int>(0);
};

} // namespace tessaline
