#pragma once

#include <QString>
#include <QWidget>

class QKeyEvent;

namespace tessaline {

// What a key-capture view hands its keys to (the live controller, the key
// learn buttons of the preferences).
class CTKeyControlListener
{
public:
    virtual ~CTKeyControlListener() = default;
    // True when the key was taken.
    virtual bool keyControlReceived(QKeyEvent &event) = 0;
    virtual void flagsChanged(QKeyEvent &) {}
    virtual bool keyControlBecomeFirstResponder(QWidget &) { return true; }
    virtual bool keyControlResignFirstResponder() { return true; }
};

// A view that captures single keys for key assignments: every key but Tab
// (which moves the focus on) and auto-repeats goes to the listener; key
// shortcuts reach the listener first. It can draw a focus ring while it has
// the focus. The listener is not owned. Main thread.
class CTKeyControlView : public QWidget
{
    Q_OBJECT
public:
    explicit CTKeyControlView(QWidget *parent = nullptr);

    void setListener(CTKeyControlListener *listener) { m_listener = listener; }
    bool drawsFocusIndication() const { return m_drawsFocusIndication; }
    void setDrawsFocusIndication(bool on);

    // The name of a key by its character code: "Tab", "esc", "Space", the
    // arrows, "F1".."F12", "Page Up"/"Page Down", the printable character
    // itself for 33-127, "None" for 0 (no key assigned), "Other" for anything else.
    static QString stringForKeyCharacter(quint16 code);
    // The character code of a Qt key event, in the same numbering.
    static quint16 keyCharacterForEvent(const QKeyEvent &event);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Whether an enabled action of the window has this Control key.
    bool windowActionAnswers(const QKeyEvent &event) const;

    CTKeyControlListener *m_listener = nullptr;
    bool m_drawsFocusIndication = false;
};

} // namespace tessaline
