#pragma once

#include <functional>

namespace tessaline {

class QZCommandLineController;
class QZCueDocument;

// The show window's display modes: which list it edits (cue, group or sub)
// and whether it shows the live state. Switching is undoable; entering live
// mode shows the cue list. What the window shows for a mode (the menu's
// title, the selected cell of the mode selector, which cue buttons show)
// is answered here too.
// Holds the document and command line unretained. Main thread.
class QZDisplayModes
{
public:
    // Cells of the mode selector.
    enum Column { kCueColumn = 0, kGroupColumn = 1, kSubColumn = 2, kLiveColumn = 3 };
    struct MenuState
    {
        const char *menuTitleKey; // "cue_menu_title", "group_menu_title", "sub_menu_title"
        int selectorColumn;
        bool currentCueButtonShown;
        bool cueButtonsShown; // add, delete, previous and next cue
    };

    QZDisplayModes(QZCueDocument &document, QZCommandLineController &commandLine);
    ~QZDisplayModes();
    QZDisplayModes(const QZDisplayModes &) = delete;
    QZDisplayModes &operator=(const QZDisplayModes &) = delete;

    // Runs after every switch: the window refreshes its controls and display.
    void setUpdateDisplayHandler(std::function<void()> handler) { m_updateDisplay = std::move(handler); }

    void setCueDisplayMode();
    void setGroupDisplayMode();
    void setSubDisplayMode();
    // Enters live mode from group or sub display, else flips it.
    void toggleLiveMode();
    void setToLiveMode() { setModeToLive(true); }
    void setModeToLive(bool on);
    // -1 and 4 live; 0, 1, 2 the list; anything else ignored.
    void setMasterDisplayMode(int mode);
    void toggleTrackingMode();

    // Undoable: the list shown (leaving live mode unless undoing), and live mode.
    void setMainDisplayToMode(int mode);
    void setLiveDisplayMode(bool on);

    MenuState menuState() const;

private:
    // Shows the list of the mode (0 cues, 1 groups, 2 subs) at its current cue.
    void showList(int mode);
    void updateDisplay();

    QZCueDocument &m_doc;
    QZCommandLineController &m_commandLine;
    std::function<void()> m_updateDisplay;
};

} // namespace tessaline
