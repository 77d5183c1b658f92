#pragma once

#include <QWidget>

#include <functional>
#include <map>

class QGridLayout;
class QPushButton;

namespace tessaline {

class QZCommandLineController;
class QZShowWindowController;

// The inspector's Commands tab: the seventeen command buttons. Each types its
// word's fixed character into the show's command line, as the key would,
// and is titled with the word and its key in the shortcut table, following
// changes to the table. Beside them an on-screen keypad: digits, the point,
// at, ready levels (Out, 10 to 90, Full), Record and Time that start or
// extend their command, Cue that starts a new one, and Delete, Clear and
// Enter. The buttons take no focus, so typing goes on in the channel
// display. Holds the show unretained (a child of its window).
// Main thread.
class QZCommandButtonsView : public QWidget
{
    Q_OBJECT
public:
    explicit QZCommandButtonsView(QZShowWindowController &show, QWidget *parent = nullptr);

    // The button of a command word ("cue", "at", "except" ...) or of a key
    // of the keypad (by its title: "7", "@", "50", "Full", "Enter" ...),
    // none for another word.
    QPushButton *button(const QString &word) const;
    // The titles follow the shortcut table.
    void updateTitles();

private:
    void addKeypad(QGridLayout &grid, int firstColumn);
    // Runs an entry operation on the show's command line, then redraws.
    void enter(const std::function<void(QZCommandLineController &)> &operation);

    QZShowWindowController &m_show;
    std::map<QString, QPushButton *> m_buttons;
};

} // namespace tessaline
