#pragma once

// The show window active, with the channel display taking keys, as the
// operator types into it.
#include "ui/PlaybackPanesFixture.h"
#include "ui/QZCueView.h"

namespace tessaline::test {

class TypingShowWindowFixture : public PlaybackPanesFixture
{
protected:
    void SetUp() override
    {
        PlaybackPanesFixture::SetUp();
        if (HasFatalFailure())
            return;
        window = show->mainWindow();
        view = show->cueView();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        view->setFocus();
    }

    QZConsoleMainWindow *window = nullptr;
    QZCueView *view = nullptr;
};

} // namespace tessaline::test
