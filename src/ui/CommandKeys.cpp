/*
 * Turns a key event into the characters it stands for. Keys with a fixed code are matched first,
 * then the function keys by their offset from F1, and what remains gives its typed text.
 */
#include "ui/CommandKeys.h"

#include <QKeyEvent>

namespace tessaline {

namespace {

constexpr char16_t kUpArrowKey = 0xF700;
constexpr char16_t kDownArrowKey = 0xF701;
constexpr char16_t kLeftArrowKey = 0xF702;
constexpr char16_t kRightArrowKey = 0xF703;
constexpr char16_t kF1Key = 0xF704;
constexpr char16_t kHomeKey = 0xF729;
constexpr char16_t kEndKey = 0xF72B;
constexpr char16_t kPageUpKey = 0xF72C;
constexpr char16_t kPageDownKey = 0xF72D;
constexpr int kFunctionKeys = 35;

} // namespace

QString commandCharactersForKeyEvent(const QKeyEvent &event)
{
    const int key = event.key();
    const auto code = [](char16_t c) { return QString(QChar(c)); };
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return code(u'\r');
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return code(0x7F);
    case Qt::Key_Escape: return code(0x1B);
    case Qt::Key_Up: return code(kUpArrowKey);
    case Qt::Key_Down: return code(kDownArrowKey);
    case Qt::Key_Left: return code(kLeftArrowKey);
    case Qt::Key_Right: return code(kRightArrowKey);
    case Qt::Key_Home: return code(kHomeKey);
    case Qt::Key_End: return code(kEndKey);
    case Qt::Key_PageUp: return code(kPageUpKey);
    case Qt::Key_PageDown: return code(kPageDownKey);
    default: break;
    }
    // The codes run on from F1 in step with Qt's key numbers: F5 is 0xF704 + 4 = 0xF708, and F35,
    // the last, is 0xF726.
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + kFunctionKeys)
        return code(char16_t(kF1Key + (key - Qt::Key_F1)));
    // Ctrl+A, for example, may arrive as the single character 0x01 and gives an empty string.
    const QString text = event.text();
    // Control characters other than the ones above are not typing.
    if (text.size() == 1 && text[0].unicode() < 0x20)
        return QString();
    return text;
}

} // namespace tessaline
