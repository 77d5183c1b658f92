/*
 * Drives small input widgets one at a time, with no show or application behind them. Callbacks and
 * a listener put what a widget reports into local variables, and the tests compare those with the
 * expected text, codes or counts. Focus and visibility arrive through the event loop, so the tests
 * wait for them with waitFor instead of reading them straight after the call. Painting is checked
 * by grabbing the widget into an image.
 */
#include "ui/CTKeyControlView.h"
#include "ui/CTTextEntrySheet.h"
#include "ui/QZDarkView.h"
#include "ui/QZPopupButton.h"
#include "ui/QZTextViewSheetController.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

namespace tessaline::test {
namespace {

TEST(KeyControlView, KeyNames)
{
    // The codes sit on the edges of the named ranges: 33 and 126 name themselves and 127 comes
    // back as the raw character, while 31 and 128 just outside give "Other". In the same way 63247
    // is F12 and 63248 is already "Other".
    const std::pair<int, const char *> cases[] = {
        {9, "Tab"},           {27, "esc"},         {32, "Space"},       {63232, "Up Arrow"}, {63235, "Right Arrow"},
        {63236, "F1"},        {63247, "F12"},      {63276, "Page Up"},  {63277, "Page Down"}, {33, "!"},
        {126, "~"},           {127, "\x7f"},       {0, "None"},         {31, "Other"},       {128, "Other"},
        {63248, "Other"},
    };
    for (const auto &[code, name] : cases)
        EXPECT_EQ(CTKeyControlView::stringForKeyCharacter(quint16(code)), QString::fromLatin1(name)) << code;
}

// Keeps names instead of codes, using the view's own conversion, so a failure prints readable
// keys.
struct RecordingListener : CTKeyControlListener
{
    bool keyControlReceived(QKeyEvent &event) override
    {
        keys << CTKeyControlView::stringForKeyCharacter(CTKeyControlView::keyCharacterForEvent(event));
        return true;
    }
    QStringList keys;
};

TEST(KeyControlView, KeysGoToTheListenerButTabMovesTheFocusOnAndRepeatsAreIgnored)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new CTKeyControlView;
    auto *next = new QLineEdit;
    // The layout gives both widgets to the window, which deletes them. The order of adding puts
    // the line edit after the view in the Tab chain.
    layout->addWidget(view);
    layout->addWidget(next);
    RecordingListener listener;
    view->setListener(&listener);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->setFocus();
    ASSERT_TRUE(waitFor([&] { return view->hasFocus(); }));

    QTest::keyClick(view, Qt::Key_G);
    QTest::keyClick(view, Qt::Key_F5);
    // The event is built by hand to set the auto-repeat flag. sendEvent delivers it before
    // returning, so a wrongly accepted "h" would already be in the list below.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, QStringLiteral("h"), /*autorep=*/true);
    QCoreApplication::sendEvent(view, &repeat);
    EXPECT_EQ(listener.keys, (QStringList{QStringLiteral("g"), QStringLiteral("F5")}));

    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_TRUE(waitFor([&] { return next->hasFocus(); }));
    // Still the two keys from before: Tab was used for focus and not reported.
    EXPECT_EQ(listener.keys.size(), 2);
}

TEST(TextEntrySheet, OKHandsTheTextOverAndCancelCallsNothing)
{
    QWidget window;
    window.show();
    QStringList entered;
    auto *sheet = CTTextEntrySheetManager::runTextEntrySheetWithWindow(
        &window, [&](const QString &text) { entered << text; }, QStringLiteral("Name"), QString(),
        QStringLiteral("cue 1"));
    ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->input(), QStringLiteral("cue 1"));
    sheet->inputField()->setText(QStringLiteral("opening"));
    sheet->accept();
    EXPECT_EQ(entered, QStringList{QStringLiteral("opening")});

    // Runs without a parent window and is rejected at once. The events are drained before the
    // count is read, so a late callback would show up as a second entry.
    auto *cancelled = CTTextEntrySheetManager::runTextEntrySheetWithWindow(
        nullptr, [&](const QString &text) { entered << text; }, QStringLiteral("Name"), QStringLiteral("detail"),
        QString());
    cancelled->reject();
    drainEvents();
    EXPECT_EQ(entered.size(), 1);
}

TEST(TextViewSheet, OKKeepsThePlainTextAndCancelKeepsNothing)
{
    QWidget owner;
    std::vector<std::pair<int, QString>> ended;
    QZTextViewSheetController sheet(&owner, [&](QZTextViewSheetController &s, int code) {
        ended.emplace_back(code, s.returnString());
    });
    sheet.setTextFromString(QStringLiteral("first line"));
    sheet.textView()->append(QStringLiteral("second line"));
    sheet.open();
    auto *buttons = sheet.findChild<QDialogButtonBox *>();
    ASSERT_TRUE(buttons);
    // Both buttons are clicked on the same sheet. Cancel reports code 0 with an empty string but
    // leaves the text view as it was, so the later OK still reports code 1 with both lines.
    buttons->button(QDialogButtonBox::Cancel)->click();
    buttons->button(QDialogButtonBox::Ok)->click();
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0], std::make_pair(0, QString()));
    EXPECT_EQ(ended[1], std::make_pair(1, QStringLiteral("first line\nsecond line")));
    EXPECT_EQ(sheet.attributedReturnString().string(), QStringLiteral("first line\nsecond line"));
}

TEST(PopupButton, TheMenuIsRefreshedBeforeItShows)
{
    QZPopupButton button;
    int refreshed = 0;
    button.setUpdateHandler([&](QMenu &) { ++refreshed; });
    // The handler is set but there is no menu yet, so the click must not reach it.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(refreshed, 0) << "no menu, nothing happens";
    QMenu menu;
    menu.addAction(QStringLiteral("one"));
    button.setPopupMenu(&menu);
    button.show();
    // The press alone refreshes the menu, and the count is read before waiting for the menu to
    // appear.
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(waitFor([&] { return menu.isVisible(); }));
    menu.close();
}

TEST(DarkView, FillsWithDarkGrey)
{
    QZDarkView view;
    view.resize(40, 30);
    // grab renders the view without showing it; (20, 15) is the middle of the 40 by 30 picture.
    const QImage picture = view.grab().toImage();
    EXPECT_EQ(picture.pixelColor(20, 15), QZDarkView::backdropColor());
}

} // namespace
} // namespace tessaline::test
