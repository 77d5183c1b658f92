/*
 * A focusable widget that passes key presses, modifier changes and focus changes to its listener.
 * A shortcut key is first claimed in event, which makes Qt deliver it as a normal press to
 * keyPressEvent. Static helpers translate a key event into the stored 16-bit code and that code
 * into a label; both rely on the same code constants.
 */
#include "ui/CTKeyControlView.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>

namespace tessaline {

namespace {

// Character codes of the function keys as the key assignments store them.
constexpr quint16 kUpArrow = 63232;
// The twelve function keys take 63236 to 63247, directly after the four arrows.
constexpr quint16 kF1 = 63236;
constexpr quint16 kPageUp = 63276;

struct NamedKey
{
    int qtKey;
    quint16 code;
};

// The offsets for the arrows and page keys must agree with the cases in stringForKeyCharacter, or
// a key would be shown under another key's name.
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Tab, 9},          {Qt::Key_Escape, 27},           {Qt::Key_Space, 32},
    {Qt::Key_Up, kUpArrow},    {Qt::Key_Down, kUpArrow + 1},   {Qt::Key_Left, kUpArrow + 2},
    {Qt::Key_Right, kUpArrow + 3}, {Qt::Key_PageUp, kPageUp},  {Qt::Key_PageDown, kPageUp + 1},
};

} // namespace

CTKeyControlView::CTKeyControlView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void CTKeyControlView::setDrawsFocusIndication(bool on)
{
    m_drawsFocusIndication = on;
    update();
}

QString CTKeyControlView::stringForKeyCharacter(quint16 code)
{
    switch (code) {
    case 0: return QStringLiteral("None"); // no key assigned
    case 9: return QStringLiteral("Tab");
    case 27: return QStringLiteral("esc");
    case 32: return QStringLiteral("Space");
    case kUpArrow: return QStringLiteral("Up Arrow");
    case kUpArrow + 1: return QStringLiteral("Down Arrow");
    case kUpArrow + 2: return QStringLiteral("Left Arrow");
    case kUpArrow + 3: return QStringLiteral("Right Arrow");
    case kPageUp: return QStringLiteral("Page Up");
    case kPageUp + 1: return QStringLiteral("Page Down");
    default: break;
    }
    // 63236 gives F1 and 63247 gives F12; the next code falls through to "Other".
    if (code >= kF1 && code < kF1 + 12)
        return QStringLiteral("F%1").arg(code - kF1 + 1);
    if (code >= 33 && code <= 127)
        return QString(QChar(code));
    return QStringLiteral("Other");
}

quint16 CTKeyControlView::keyCharacterForEvent(const QKeyEvent &event)
{
    for (const NamedKey &k : kNamedKeys)
        if (event.key() == k.qtKey)
            return k.code;
    if (event.key() >= Qt::Key_F1 && event.key() <= Qt::Key_F12)
        return quint16(kF1 + (event.key() - Qt::Key_F1));
    // The text follows layout and modifiers, so Shift with "a" gives the code of "A". A key
    // without text, such as Shift alone, gives 0, the code shown as "None".
    const QString text = event.text();
    return text.isEmpty() ? 0 : text.at(0).unicode();
}

bool CTKeyControlView::windowActionAnswers(const QKeyEvent &event) const
{
    if (!(event.modifiers() & Qt::ControlModifier))
        return false;
    const QKeySequence pressed(event.keyCombination());
    // Disabled actions don't count, so their keys go to the listener instead.
    for (const QAction *action : window()->findChildren<QAction *>())
        if (action->isEnabled() && action->shortcuts().contains(pressed))
            return true;
    return false;
}

bool CTKeyControlView::event(QEvent *e)
{
    // Shortcut keys come here as key presses, so they reach the listener
    // before the window's actions; a Control key that one of the window's
    // menu items answers (Quit, Save, Undo) goes to that item first.
    if (e->type() == QEvent::ShortcutOverride && m_listener) {
        // Accepting the override makes Qt send the key as a press instead of triggering a
        // shortcut. Tab is left out so that it can still move the focus.
        const auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() != Qt::Key_Tab && !windowActionAnswers(*key)) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void CTKeyControlView::keyPressEvent(QKeyEvent *event)
{
    // A held key counts once; its repeats end here and do not reach the parent.
    if (event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Tab || !m_listener) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A modifier going down reports flagsChanged first and then keyControlReceived as well, so the
    // listener gets two calls for one press.
    if (event->modifiers() != Qt::NoModifier && event->text().isEmpty())
        m_listener->flagsChanged(*event);
    m_listener->keyControlReceived(*event);
}

void CTKeyControlView::keyReleaseEvent(QKeyEvent *event)
{
    // Modifiers are not tested as on a press: when the last one is released, the event no longer
    // carries any.
    if (m_listener && !event->isAutoRepeat() && event->text().isEmpty())
        m_listener->flagsChanged(*event);
    QWidget::keyReleaseEvent(event);
}

void CTKeyControlView::focusInEvent(QFocusEvent *event)
{
    // Repaints so that the focus frame appears; focusOutEvent does the same to remove it.
    update();
    if (m_listener)
        m_listener->keyControlBecomeFirstResponder(*this);
    QWidget::focusInEvent(event);
}

void CTKeyControlView::focusOutEvent(QFocusEvent *event)
{
    update();
    if (m_listener)
        m_listener->keyControlResignFirstResponder();
    QWidget::focusOutEvent(event);
}

void CTKeyControlView::paintEvent(QPaintEvent *)
{
    if (!m_drawsFocusIndication || !hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    // The 1.5 inset centres the one-pixel pen on whole pixels inside the widget: at width 100 the
    // sides lie at 1.5 and 98.5.
    painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

} // namespace tessaline
