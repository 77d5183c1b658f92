#pragma once

#include "ui/CTKeyControlView.h"

#include <QString>

#include <array>

class QFormLayout;
class QPushButton;

namespace tessaline {

// The live keys of the Preferences (GO, Stop, Hold, Back and the live window
// script): each has a button titled with its key; pressing the button waits
// for the next key, which becomes that live key. Choosing another button
// first, or moving the focus away, ends the wait without a change.
// Main thread.
class QZLiveKeyLearner : public CTKeyControlListener
{
public:
    static constexpr int kKeyCount = 5;
    static constexpr const char *kPressKeyTitle = "Press a key…";

    // Adds the buttons to the page; the capture view lives in the page's widget.
    QZLiveKeyLearner(QFormLayout &page, QWidget &owner);
    ~QZLiveKeyLearner() override;
    QZLiveKeyLearner(const QZLiveKeyLearner &) = delete;
    QZLiveKeyLearner &operator=(const QZLiveKeyLearner &) = delete;

    // 1 to 5 while a key is awaited, else 0.
    int learnKeyMode() const { return m_learnKeyMode; }
    void learnKey(int mode);
    QPushButton *button(int mode) const { return m_buttons[size_t(mode - 1)]; }
    void setTitlesOfLiveKeyCharacterButtons();

    bool keyControlReceived(QKeyEvent &event) override;
    bool keyControlResignFirstResponder() override;

    // The preference key of a live key (mode 1 to 5).
    static QString keyForMode(int mode);

private:
    CTKeyControlView *m_capture = nullptr;
    std::array<QPushButton *, kKeyCount> m_buttons{};
    int m_learnKeyMode = 0;
};

} // namespace tessaline
