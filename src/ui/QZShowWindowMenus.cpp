/*
 * Fills a show window's menu bar and toolbar and ties their entries to the show. Clicks run the
 * show's edit actions, switch its display modes or set the document's current parameter. State
 * comes back by separate routes: the Edit and Display menus read the document again when about to
 * open, the parameter and cue controls refresh in followers the show runs on its display updates,
 * and the service buttons in a handler called by the toolbar state. The lambdas hold the show and
 * its document by reference, so both must live as long as these menus and toolbars can be used.
 */
#include "ui/QZShowWindowMenus.h"

#include "app/QZDisplayModes.h"
#include "app/QZToolbarState.h"
#include "commandline/QZEditActions.h"
#include "cues/QZCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZSubindexList.h"
#include "ui/QZCueView.h"
#include "ui/QZShowEditSheets.h"
#include "ui/QZShowMenuItems.h"
#include "ui/QZShowWindowController.h"
#include "ui/setup/TessalineSetupWindow.h"
#include "ui/ValidatedMenuItems.h"
#include "ui/setup/QZDMXInputMenu.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace tessaline {

namespace {

using Action = QZEditActions::Action;

// Items titled by the display mode: cue, group, sub.
struct ModeTitled
{
    // The action also serves as the key by which addCueControls finds a button's tooltip in the
    // table.
    Action action;
    const char *titles[3];
};

// The titles are indexed by the document's display mode (0 cue, 1 group, 2 sub), so their order is
// fixed. The order of the rows is the order in the Edit menu. An action missing here would leave
// its toolbar button without a tooltip for the mode.
const ModeTitled kModeTitled[] = {
    {Action::NextCue, {"Next Cue", "Next Group", "Next Sub"}},
    {Action::PrevCue, {"Previous Cue", "Previous Group", "Previous Sub"}},
    {Action::AddCue, {"Add Cue", "Add Group", "Add Sub"}},
    {Action::DeleteCue, {"Delete Cue", "Delete Group", "Delete Sub"}},
};

struct Plain
{
    // Not read in a separator row, where it only fills the place: addEditItems tests the title
    // first.
    Action action;
    const char *title;
};

// The Edit menu's plain items, in order; a null title is a separator.
const Plain kPlain[] = {
    {Action::GotoCurrentCue, "Go to Current Cue"},
    {Action::CopyCue, "Copy Cue"},
    {Action::PasteCues, "Paste Cues"},
    {Action::PasteCuesMerging, "Paste Cues Merging"},
    {Action::GotoCurrentCue, nullptr},
    {Action::MarkAll, "Mark All"},
    {Action::MarkSelected, "Mark Selected"},
    {Action::UnmarkAll, "Unmark All"},
    {Action::UnmarkSelected, "Unmark Selected"},
    {Action::SelectMarked, "Select Marked"},
    {Action::SelectNonZeroChannels, "Select Non-Zero Channels"},
    {Action::DimUnselectedChannels, "Dim Unselected Channels"},
    {Action::GotoCurrentCue, nullptr},
    {Action::ClearLevels, "Clear Levels"},
    {Action::ClearCurrentLevels, "Clear Current Levels"},
    {Action::ClearAllLevels, "Clear All Levels"},
    {Action::HomeAllLevels, "Home All Levels"},
    {Action::HomeAllSelectedLevels, "Home All Selected Levels"},
    {Action::HomeSelectedLevels, "Home Selected Levels"},
    {Action::RecordCurrentLevelsAsHome, "Record Current Levels as Home"},
    {Action::GotoCurrentCue, nullptr},
    {Action::AnalyzeCues, "Analyze Cues"},
};

// The Tracking and Parts submenus.
const Plain kTracking[] = {
    {Action::UpdateTracking, "Update Tracking"},
    {Action::TrackPrevious, "Track Previous"},
    {Action::CopyChannelLevels, "Copy Channel Levels"},
    {Action::PasteChannelLevels, "Paste Channel Levels"},
};
// Same layout as the Edit menu's table; a row added here becomes a menu item with its own undo
// name without further code.
const Plain kParts[] = {
    {Action::AddHilitedToPart, "Add Highlighted to Part"},
    {Action::HiliteCurrentPart, "Highlight Current Part"},
    {Action::AutoDelaySelectedChannels, "Auto Delay Selected Channels"},
    {Action::AutoDelaySubChannels, "Auto Delay Parameters"},
    {Action::FlattenParts, "Flatten Parts"},
};

// Menu items of the edit actions: each one undo step named by its title.
template <size_t N>
void addEditItems(QMenu &menu, QZShowWindowController &show, const Plain (&items)[N])
{
    // The array is taken by reference so that its length N is deduced; a table can grow without a
    // count to keep in step.
    for (const Plain &item : items) {
        if (!item.title) {
            menu.addSeparator();
            continue;
        }
        // Copied out of the row because the lambdas run long after this loop. The same title is
        // shown in the menu and passed as the undo name, so Undo reads as the item did.
        const Action which = item.action;
        const QString title = QLatin1String(item.title);
        ValidatedMenuItems::addItem(
            menu, title, [&show, which, title] { show.performEditAction(which, title); },
            [&show, which] { return show.editActionEnabled(which); });
    }
}


// Qt flips the check of such an item on each click by itself. The check is therefore only
// provisional until the caller sets it from the document, which addShowMenus does each time the
// Display menu opens.
QAction *addCheckable(QMenu &menu, const QString &title)
{
    QAction *action = menu.addAction(title);
    action->setCheckable(true);
    return action;
}

} // namespace

// Builds Edit, Display and Live in that order, each item in the order it is to appear. Items are
// made once; what depends on the display mode is worked out again on each opening, so a mode
// change needs no rebuild.
void QZShowWindowMenus::addShowMenus(QMenuBar &bar, QZShowWindowController &show)
{
    QZCueDocument &doc = show.document();

    QMenu *edit = bar.addMenu(QStringLiteral("&Edit"));
    QZShowMenuItems::addUndoItems(*edit, show);
    edit->addSeparator();
    for (const ModeTitled &item : kModeTitled) {
        // The cue form is only a starting title; the aboutToShow handler below replaces it before
        // the menu is seen.
        QAction *action = edit->addAction(QLatin1String(item.titles[0]));
        const Action which = item.action;
        // The undo name is read from the item at the click, not captured, so it follows the mode:
        // with groups shown, Add Cue has become "Add Group" and the step is named so.
        QObject::connect(action, &QAction::triggered, action,
                         [&show, which, action] { show.performEditAction(which, action->text()); });
        // The row is captured by copy and the item is the connection's context, so the handler
        // goes away with the item.
        QObject::connect(edit, &QMenu::aboutToShow, action, [&show, &doc, action, item] {
            // A mode outside 0 to 2 falls back to the cue titles, which keeps the index inside the
            // three titles: mode 2 gives "Next Sub", mode -1 gives "Next Cue".
            const int mode = doc.displayMode() >= 0 && doc.displayMode() <= 2 ? doc.displayMode() : 0;
            action->setText(QLatin1String(item.titles[mode]));
            // Live mode disables these four whatever the edit actions' own rule says, since there
            // is no list on show to step through or edit.
            action->setEnabled(!doc.liveMode() && show.editActionEnabled(item.action));
        });
    }
    edit->addSeparator();
    addEditItems(*edit, show, kPlain);
    QZShowEditSheets::addChannelItems(*edit, show);
    QZShowEditSheets::addClearSubsItem(*edit, show);
    // The title shown and the undo name come from the same test on the display mode, made once
    // when the title is asked for and once at the click. Change both together. Cue and group
    // display both give "Autocreate Groups"; only sub display differs.
    QAction *autocreate = ValidatedMenuItems::addItem(
        *edit, QStringLiteral("Autocreate Groups"),
        [&show, &doc] {
            show.performEditAction(Action::AutocreateGroups, doc.displayMode() == 2 ? QStringLiteral("Autocreate Subs")
                                                                                     : QStringLiteral("Autocreate Groups"));
        },
        [&show] { return show.editActionEnabled(Action::AutocreateGroups); });
    ValidatedMenuItems::setTitle(*edit, *autocreate, [&doc] {
        return doc.displayMode() == 2 ? QStringLiteral("Autocreate Subs") : QStringLiteral("Autocreate Groups");
    });
    QZShowEditSheets::addAnalyzeCueItem(*edit, show);

    QMenu *trackingMenu = edit->addMenu(QStringLiteral("Tracking"));
    QZShowEditSheets::addTrackingItems(*trackingMenu, show);
    addEditItems(*trackingMenu, show, kTracking);
    addEditItems(*edit->addMenu(QStringLiteral("Parts")), show, kParts);

    edit->addSeparator();
    TessalineSetupWindow::addMenuItem(*edit, show);
    QZDMXInputMenu::addMenuItem(*edit, show);

    QMenu *display = bar.addMenu(QStringLiteral("&Display"));
    QAction *cue = addCheckable(*display, QStringLiteral("Cue Display"));
    QAction *group = addCheckable(*display, QStringLiteral("Group Display"));
    QAction *sub = addCheckable(*display, QStringLiteral("Sub Display"));
    display->addSeparator();
    QAction *live = addCheckable(*display, QStringLiteral("Live Mode"));
    QAction *tracking = addCheckable(*display, QStringLiteral("Tracking Mode"));
    // The handlers listen to triggered, which Qt sends for a person's click but not for
    // setChecked. Setting the checks when the menu opens therefore never switches a mode.
    QObject::connect(cue, &QAction::triggered, cue, [&show] { show.displayModes()->setCueDisplayMode(); });
    QObject::connect(group, &QAction::triggered, group, [&show] { show.displayModes()->setGroupDisplayMode(); });
    QObject::connect(sub, &QAction::triggered, sub, [&show] { show.displayModes()->setSubDisplayMode(); });
    QObject::connect(live, &QAction::triggered, live, [&show] { show.displayModes()->toggleLiveMode(); });
    QObject::connect(tracking, &QAction::triggered, tracking, [&show] { show.displayModes()->toggleTrackingMode(); });
    QObject::connect(display, &QMenu::aboutToShow, display, [&doc, cue, group, sub, live, tracking] {
        // Display mode 0 alone is not enough: live mode can be on while the mode is still 0, and
        // then Live Mode carries the check instead of Cue Display.
        const bool cueList = doc.displayMode() == 0 && !doc.liveMode();
        cue->setChecked(cueList);
        group->setChecked(doc.displayMode() == 1);
        sub->setChecked(doc.displayMode() == 2);
        live->setChecked(doc.liveMode());
        tracking->setChecked(doc.trackingMode());
    });

    display->addSeparator();
    const std::pair<const char *, double> zooms[] = {
        {"Normal Size", 1.0}, {"Small Size", 0.9}, {"Medium Size", 1.15}, {"Large Size", 1.4}};
    for (const auto &[title, zoom] : zooms) {
        QAction *action = display->addAction(QLatin1String(title));
        // The zoom is copied under its own name because a structured binding cannot be captured
        // directly before C++20. The view is looked up at the click, as the window may have none
        // by then.
        QObject::connect(action, &QAction::triggered, action, [&show, zoom = zoom] {
            if (QZCueView *view = show.cueView())
                view->setZoom(zoom);
        });
    }

    // The application adds its services to this menu.
    QZShowMenuItems::addLiveItems(*bar.addMenu(QStringLiteral("&Live")), show);
}

// Makes the four mode cells and hands the show a function that checks one of them by column.
// Clicks go from cell to display modes; the function is the way back, when the mode changes by
// another route such as the Display menu.
void QZShowWindowMenus::addModeSelector(QToolBar &toolbar, QZShowWindowController &show)
{
    // The exclusive group unchecks the old cell when another is checked, so the code only ever
    // checks a cell and never clears one.
    auto *cells = new QActionGroup(&toolbar);
    cells->setExclusive(true);
    const char *titles[] = {"Cue", "Group", "Sub", "Live"};
    QAction *actions[4];
    for (int column = 0; column < 4; ++column) {
        actions[column] = toolbar.addAction(QLatin1String(titles[column]));
        actions[column]->setCheckable(true);
        actions[column]->setObjectName(QStringLiteral("mode%1").arg(QLatin1String(titles[column])));
        cells->addAction(actions[column]);
    }
    QObject::connect(actions[0], &QAction::triggered, actions[0], [&show] { show.displayModes()->setCueDisplayMode(); });
    QObject::connect(actions[1], &QAction::triggered, actions[1], [&show] { show.displayModes()->setGroupDisplayMode(); });
    QObject::connect(actions[2], &QAction::triggered, actions[2], [&show] { show.displayModes()->setSubDisplayMode(); });
    // Sets live mode rather than toggling it as the menu item does: a click on the cell already
    // checked must not leave live mode.
    QObject::connect(actions[3], &QAction::triggered, actions[3], [&show] { show.displayModes()->setToLiveMode(); });
    // The pointers are copied one by one because the local array is gone when the show calls this.
    // Columns run 0 Cue, 1 Group, 2 Sub, 3 Live; any other column leaves the checked cell as it
    // is. setChecked sends no triggered signal, so the mode is not set a second time.
    show.setModeSelector([actions0 = actions[0], actions1 = actions[1], actions2 = actions[2], actions3 = actions[3]](int column) {
        QAction *all[] = {actions0, actions1, actions2, actions3};
        if (column >= 0 && column < 4)
            all[column]->setChecked(true);
    });
}

namespace {

// Equal to the number in the Colour row of the shortcuts, and used to pick out that button as the
// one whose parameter has to be looked up.
constexpr qint64 kFrameSubindex = 1;

// The parameter the Colour shortcut shows: the scrollers' frames, or on a
// patch of colour-mixing fixtures without scrollers (RGB and RGBW pars) the
// first of their colour parameters; -1 when the patch has no colour at all.
qint64 colorShortcutSubindex(const QZSubindexList *list)
{
    if (!list)
        return -1;
    // Frames win even when colour parameters are present too, so this test comes before the
    // search.
    if (list->containsSubindex(kFrameSubindex))
        return kFrameSubindex;
    // Doubles as "nothing found yet" in the search and as the answer when the patch has no match.
    qint64 first = -1;
    // First means lowest number, not first in the list, so the whole list is walked. With 20, 17
    // and 40 in it, 20 is taken, 17 replaces it as the smaller, 40 is outside 16 to 36, and the
    // result is 17.
    for (qint64 i = 0; i < list->count(); ++i)
        if (const qint64 s = list->subindexAtIndex(i); s >= 16 && s <= 36 && (first < 0 || s < first))
            first = s;
    return first;
}

} // namespace

// Adds the pop-up, the shortcut buttons, the cue controls and the tracking field from left to
// right. Pop-up and shortcuts share one way of changing the parameter, and one follower brings
// them all in line with the document afterwards.
void QZShowWindowMenus::addParameterControls(QToolBar &toolbar, QZShowWindowController &show)
{
    QZCueDocument &doc = show.document();
    toolbar.addSeparator();
    auto *popup = new QComboBox(&toolbar);
    popup->setObjectName(QStringLiteral("parameterPopup"));
    popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    toolbar.addWidget(popup);
    // Does nothing once the window is closing or when the parameter is already current, which
    // spares a full layout. The document is set before the update, because the followers read the
    // new parameter from it.
    const auto select = [&show, &doc](qint64 subindex) {
        if (show.isClosing() || doc.currentSubindex() == subindex)
            return;
        doc.setCurrentSubindex(subindex);
        show.updateDisplay();
    };
    // The activated signal comes only from a person's choice, so the follower's setCurrentIndex
    // does not come back here as a selection.
    QObject::connect(popup, &QComboBox::activated, popup, [popup, select](int index) {
        select(popup->itemData(index).toLongLong());
    });
    const std::pair<const char *, qint64> shortcuts[] = {
        {"Intensity", 0}, {"Colour", 1}, {"Pan", 2}, {"Tilt", 4}, {"Iris", 6}, {"Beam", 7}};
    std::vector<std::pair<QAction *, qint64>> buttons;
    for (const auto &[title, subindex] : shortcuts) {
        QAction *button = toolbar.addAction(QLatin1String(title));
        button->setObjectName(QStringLiteral("parameter%1").arg(QLatin1String(title)));
        // Colour is resolved at the click, against the patch as it is then; the other shortcuts
        // pass their own number. The follower keeps Colour disabled while the lookup finds
        // nothing, so -1 is not meant to arrive as a parameter.
        QObject::connect(button, &QAction::triggered, button, [select, &doc, s = subindex] {
            select(s == kFrameSubindex ? colorShortcutSubindex(doc.subindexList().get()) : s);
        });
        buttons.emplace_back(button, subindex);
    }
    // Called here, between the shortcuts and the tracking field, because toolbar order is the
    // order of adding. It also puts the cue label directly before the tracking field.
    addCueControls(toolbar, show);
    auto *trackingField = new QLabel(&toolbar);
    trackingField->setObjectName(QStringLiteral("trackingModeField"));
    trackingField->setContentsMargins(8, 0, 8, 0);
    trackingField->setToolTip(QStringLiteral(
        "Tracking: a level changed in a cue runs on into the cues after it that played the old level, up to a "
        "block. Cue Only: the change stays in that cue. Display › Tracking Mode switches."));
    toolbar.addWidget(trackingField);
    show.addDisplayFollower([&doc, popup, buttons, trackingField] {
        const auto list = doc.subindexList();
        const QSignalBlocker quiet(popup);
        // Every full refresh comes here: an open pop-up keeps its items
        // unless the show's parameters changed.
        const qint64 count = list ? list->count() : 0;
        // Compares the count first, then name and number of each row, and stops at the first
        // difference. A renamed parameter therefore refills the pop-up as surely as an added one.
        bool same = popup->count() == count;
        for (qint64 i = 0; same && i < count; ++i)
            same = popup->itemText(int(i)) == list->keyAtIndex(i)
                   && popup->itemData(int(i)).toLongLong() == list->subindexAtIndex(i);
        if (!same) {
            popup->clear();
            for (qint64 i = 0; i < count; ++i)
                popup->addItem(list->keyAtIndex(i), list->subindexAtIndex(i));
        }
        // findData gives -1 when the current parameter is not in the list; the pop-up then shows
        // its first row while the document keeps its own value.
        popup->setCurrentIndex(std::max(0, popup->findData(doc.currentSubindex())));
        // Intensity stays enabled even without a list. Colour needs a successful lookup, which
        // copes with a null list itself; the others need a list that contains their number.
        for (const auto &[button, subindex] : buttons)
            button->setEnabled(subindex == 0 || (subindex == kFrameSubindex ? colorShortcutSubindex(list.get()) >= 0
                                                                            : list && list->containsSubindex(subindex)));
        trackingField->setText(doc.trackingMode() ? QStringLiteral("Tracking") : QStringLiteral("Cue Only"));
    });
}

// Makes the buttons and the cue label once; the follower then sets tooltips, visibility, enabling
// and the label's text on the display updates.
void QZShowWindowMenus::addCueControls(QToolBar &toolbar, QZShowWindowController &show)
{
    QZCueDocument &doc = show.document();
    toolbar.addSeparator();
    // The buttons step through, add to and delete from the list shown, as
    // the Edit menu's items of the same titles do; the current-cue button
    // brings back the cue on stage.
    struct CueButton
    {
        Action action;
        const char *text;
        const char *objectName;
    };
    const CueButton cueButtons[] = {
        {Action::GotoCurrentCue, "Current", "currentCueButton"}, {Action::PrevCue, "\u25C0", "prevCueButton"},
        {Action::NextCue, "\u25B6", "nextCueButton"},           {Action::AddCue, "+", "addCueButton"},
        {Action::DeleteCue, "\u2212", "deleteCueButton"},
    };
    std::vector<std::pair<QAction *, Action>> made;
    for (const CueButton &b : cueButtons) {
        // The arrow and minus signs are not Latin-1, so these texts are decoded as UTF-8, unlike
        // the plain titles elsewhere.
        QAction *button = toolbar.addAction(QString::fromUtf8(b.text));
        button->setObjectName(QLatin1String(b.objectName));
        const Action which = b.action;
        // The button's face is a symbol, so its tooltip names the undo step. The follower keeps
        // the tooltip at the mode's title: with subs shown, "+" records "Add Sub".
        QObject::connect(button, &QAction::triggered, button,
                         [&show, which, button] { show.performEditAction(which, button->toolTip()); });
        made.emplace_back(button, which);
    }
    // The current cue, group or sub by number ("Cue: 5"), beside the tracking mode.
    auto *cueLabel = new QLabel(&toolbar);
    cueLabel->setObjectName(QStringLiteral("cueLabelField"));
    cueLabel->setContentsMargins(8, 0, 0, 0);
    toolbar.addWidget(cueLabel);
    show.addDisplayFollower([&show, &doc, made, cueLabel] {
        const int mode = doc.displayMode() >= 0 && doc.displayMode() <= 2 ? doc.displayMode() : 0;
        const QZDisplayModes *modes = show.displayModes();
        // Without display modes a default state stands in, so the follower can still run.
        const QZDisplayModes::MenuState state = modes ? modes->menuState() : QZDisplayModes::MenuState{};
        for (const auto &[button, action] : made) {
            if (action == Action::GotoCurrentCue) {
                button->setToolTip(QStringLiteral("Go to Current Cue"));
                button->setVisible(state.currentCueButtonShown);
            } else {
                for (const ModeTitled &item : kModeTitled)
                    if (item.action == action)
                        button->setToolTip(QLatin1String(item.titles[mode]));
                // Live mode edits what is on stage: no list to step through.
                button->setVisible(state.cueButtonsShown);
            }
            // Set for the current-cue button too, which has a visibility rule of its own but
            // shares the live mode rule for enabling.
            button->setEnabled(!doc.liveMode() && show.editActionEnabled(action));
        }
        const auto cue = doc.currentCueForMode(doc.displayMode());
        const QString kind = mode == 1   ? QStringLiteral("Group: ")
                             : mode == 2 ? QStringLiteral("Sub: ")
                                         : QStringLiteral("Cue: ");
        // With no current entry the label is emptied, so the number of an earlier cue does not
        // stay on show.
        cueLabel->setText(cue ? cue->labelStringWithLabel(kind) : QString());
    });
}

// Connects both directions: clicks call the toolbar state's toggles, and the state's changed
// handler writes the outcome back to the buttons.
void QZShowWindowMenus::addServiceButtons(QToolBar &toolbar, QZToolbarState &state)
{
    toolbar.addSeparator();
    const std::pair<QZToolbarState::Button, const char *> buttons[] = {
        {QZToolbarState::LiveTool, "Live Tool"}, {QZToolbarState::Ethernet, "Network DMX"},
        {QZToolbarState::USBDMX, QZToolbarState::kUSBDMXTitle}, {QZToolbarState::NetSharing, "Share"},
        {QZToolbarState::MIDIIn, "MIDI In"},     {QZToolbarState::MIDIOut, "MSC"},
        {QZToolbarState::OSC, "OSC"},            {QZToolbarState::OSCOut, "OSC Out"},
    };
    // Indexed by the Button value. A value with no row above stays null, which the changed handler
    // tests for.
    QAction *actions[QZToolbarState::ButtonCount] = {};
    for (const auto &[button, title] : buttons) {
        QAction *action = toolbar.addAction(QLatin1String(title));
        action->setCheckable(true);
        actions[button] = action;
    }
    QObject::connect(actions[QZToolbarState::LiveTool], &QAction::triggered, &toolbar,
                     [&state] { state.toggleLiveToolButton(); });
    QObject::connect(actions[QZToolbarState::Ethernet], &QAction::triggered, &toolbar,
                     [&state] { state.toggleEthernetActive(); });
    QObject::connect(actions[QZToolbarState::USBDMX], &QAction::triggered, &toolbar,
                     [&state] { state.toggleUSBDMXActive(); });
    // Each service's button shows its state as a check and switches it like
    // its Live menu item (a greyed button would hide whether it is on); the
    // state refresh that follows the switch sets the check to what came of it.
    for (QZToolbarState::Button service : {QZToolbarState::NetSharing, QZToolbarState::MIDIIn, QZToolbarState::MIDIOut,
                                           QZToolbarState::OSC, QZToolbarState::OSCOut}) {
        QObject::connect(actions[service], &QAction::triggered, &toolbar,
                         [&state, service] { state.toggleService(service); });
    }
    // The handler is kept by the state, which may outlive this toolbar. The actions belong to the
    // toolbar and go with it, so the guarded pointer is tested before an action is touched.
    QPointer<QToolBar> bar(&toolbar);
    // A std::array is copied whole into the handler, which runs after the local array is gone.
    std::array<QAction *, QZToolbarState::ButtonCount> shown{};
    std::copy(std::begin(actions), std::end(actions), shown.begin());
    state.setChangedHandler([bar, shown, &state](QZToolbarState::Button button) {
        QAction *action = shown[button];
        if (!bar || !action)
            return;
        const QZToolbarState::ButtonState &s = state.state(button);
        // Corrects the check Qt flipped at the click: a service that failed to start goes back to
        // unchecked. No triggered signal follows, so this does not switch the service again.
        action->setChecked(s.on);
        action->setObjectName(s.image);
        // An empty tooltip or title means no change, so the button keeps the text it was made
        // with.
        if (!s.toolTip.isEmpty())
            action->setToolTip(s.toolTip);
        if (!s.title.isEmpty())
            action->setText(s.title);
    });
    // Comes last so that the handler is already in place for the states this reports.
    state.updateToolbarButtonsForExternalConnections();
}

} // namespace tessaline
