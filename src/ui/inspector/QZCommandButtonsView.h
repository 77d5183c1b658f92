#pragma once

#include <QWidget>

#include <map>

class QPushButton;

namespace tessaline {

class QZShowWindowController;

// The inspector's Commands tab: the seventeen command buttons. Each types its
// word's fixed character into the show's command line, as the key would,
// and is titled with the word and its key in the shortcut table, following
// changes to the table. The buttons take no focus, so typing goes on in the
// channel display. Holds the show unretained (a child of its window).
// Main thread.
class QZCommandButtonsView : public QWidget
{
    Q_OBJECT
public:
    explicit QZCommandButtonsView(QZShowWindowController &show, QWidget *parent = nullptr);

    // The button of a command word ("cue", "at", "except" ...), none for
    // another word.
    QPushButton *button(const QString &word) const;
    // The titles follow the shortcut table.
    void updateTitles();

private:
    QZShowWindowController &m_show;
    std::map<QString, QPushButton *> m_buttons;
};

} // namespace tessaline
