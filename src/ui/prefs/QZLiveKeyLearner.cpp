/*
 * Lets the operator set the live keys by pressing them. A click on a button runs learnKey(), which
 * notes the button's mode in m_learnKeyMode and gives the focus to a capture view. The next key
 * arrives in keyControlReceived(), which stores it in the preferences and ends the wait; a loss of
 * focus ends it in keyControlResignFirstResponder(). Modes count from 1 and the arrays from 0, so
 * mode 1 is kKeys[0].
 */
#include "ui/prefs/QZLiveKeyLearner.h"

#include "platform/CTUserDefaults.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace tessaline {

namespace {

constexpr const char *kKeys[QZLiveKeyLearner::kKeyCount] = {"live_go_key_code", "live_stop_key_code",
                                                            "live_hold_key_code", "live_back_key_code",
                                                            "live_script_key_code"};
constexpr const char *kTitles[QZLiveKeyLearner::kKeyCount] = {"GO key:", "Stop key:", "Hold key:", "Back key:",
                                                              "Script key:"};

} // namespace

QZLiveKeyLearner::QZLiveKeyLearner(QFormLayout &page, QWidget &owner)
{
    m_capture = new CTKeyControlView(&owner);
    // One pixel in size: the view is there to take the keys, not to be seen.
    m_capture->setFixedSize(1, 1);
    m_capture->setListener(this);
    for (int mode = 1; mode <= kKeyCount; ++mode) {
        auto *b = new QPushButton;
        b->setObjectName(QStringLiteral("learnKey%1").arg(mode));
        page.addRow(QLatin1String(kTitles[mode - 1]), b);
        QObject::connect(b, &QPushButton::clicked, b, [this, mode] { learnKey(mode); });
        m_buttons[size_t(mode - 1)] = b;
    }
    setTitlesOfLiveKeyCharacterButtons();
}

QZLiveKeyLearner::~QZLiveKeyLearner()
{
    // The capture view outlives this (its window deletes it later).
    m_capture->setListener(nullptr);
}

QString QZLiveKeyLearner::keyForMode(int mode)
{
    return QLatin1String(kKeys[mode - 1]);
}

void QZLiveKeyLearner::learnKey(int mode)
{
    // A key awaited for another button is given up first.
    m_learnKeyMode = 0;
    // With the mode at 0 no button is skipped, so the one that was waiting gets its stored key's
    // title back.
    setTitlesOfLiveKeyCharacterButtons();
    m_learnKeyMode = mode;
    m_capture->setFocus(Qt::OtherFocusReason);
    button(mode)->setText(QString::fromUtf8(kPressKeyTitle));
}

void QZLiveKeyLearner::setTitlesOfLiveKeyCharacterButtons()
{
    const CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    for (int mode = 1; mode <= kKeyCount; ++mode)
        if (mode != m_learnKeyMode)
            button(mode)->setText(CTKeyControlView::stringForKeyCharacter(quint16(d.integerForKey(keyForMode(mode)))));
}

bool QZLiveKeyLearner::keyControlReceived(QKeyEvent &event)
{
    if (m_learnKeyMode == 0)
        return false;
    // Cleared before the titles are set, or this button would be skipped and go on asking for a
    // key.
    const int mode = std::exchange(m_learnKeyMode, 0);
    CTUserDefaults::standardUserDefaults().setIntegerForKey(CTKeyControlView::keyCharacterForEvent(event), keyForMode(mode));
    setTitlesOfLiveKeyCharacterButtons();
    // The capture ends with the key.
    button(mode)->setFocus(Qt::OtherFocusReason);
    return true;
}

bool QZLiveKeyLearner::keyControlResignFirstResponder()
{
    m_learnKeyMode = 0;
    setTitlesOfLiveKeyCharacterButtons();
    return true;
}

} // namespace tessaline
