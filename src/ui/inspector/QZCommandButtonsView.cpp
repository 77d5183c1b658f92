/*
 * Builds a scrolling panel of command buttons and a keypad that type into the show's command line.
 * A click runs a stored operation through enter, which looks up the command line, applies the
 * operation and refreshes the cue view. Both groups of buttons are kept in one map, the command
 * buttons under their word and the keypad buttons under their title; button searches that map and
 * updateTitles walks it. The command buttons are made without a text and get theirs from
 * updateTitles, first at the end of the constructor and then whenever the main window reports
 * changed titles.
 */
#include "ui/inspector/QZCommandButtonsView.h"

#include "commandline/QZCommandLineController.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QPushButton>

namespace tessaline {

namespace {

struct CommandButton
{
    // Serves as the key in the button map, as the start of the object name and as the key into the
    // shortcut titles, so changing it affects all three.
    const char *word;
    void (QZCommandLineController::*type)();
};

// In the order the tab shows them, six to a row.
const CommandButton kButtons[] = {
    {"record", &QZCommandLineController::addRecordToCmdLine},
    {"time", &QZCommandLineController::addTimeToCmdLine},
    {"cue", &QZCommandLineController::addCueToCmdLine},
    {"group", &QZCommandLineController::addGroupToCmdLine},
    {"sub", &QZCommandLineController::addSubToCmdLine},
    {"dmx", &QZCommandLineController::addDMXToCmdLine},
    {"at", &QZCommandLineController::addAtToCmdLine},
    {"full", &QZCommandLineController::addFullToCmdLine},
    {"out", &QZCommandLineController::addOutToCmdLine},
    {"up", &QZCommandLineController::addUpToCmdLine},
    {"down", &QZCommandLineController::addDownToCmdLine},
    {"patch", &QZCommandLineController::addPatchToCmdLine},
    {"and", &QZCommandLineController::addAndToCmdLine},
    {"thru", &QZCommandLineController::addThruToCmdLine},
    {"except", &QZCommandLineController::addExceptToCmdLine},
    {"exclusive", &QZCommandLineController::addExclusiveToCmdLine},
    {"frame", &QZCommandLineController::addFrameToCmdLine},
};
// Buttons are placed by index: "at" has index 6 and so opens row 1 at column 0, and "frame" with
// index 16 ends up in row 2 at column 4.
constexpr int kColumns = 6;

} // namespace

QZCommandButtonsView::QZCommandButtonsView(QZShowWindowController &show, QWidget *parent)
    : QWidget(parent)
    , m_show(show)
{
    setObjectName(QStringLiteral("commandButtons"));
    // The buttons scroll in a low or narrow inspector rather than widen the window.
    auto *area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus); // typing goes on in the channel display
    auto *content = new QWidget(area);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(area);
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(4);
    int index = 0;
    for (const CommandButton &command : kButtons) {
        const QString word = QLatin1String(command.word);
        // Made as a child of this view, then moved to the content widget when the grid takes it,
        // so it scrolls with the rest.
        auto *button = new QPushButton(this);
        button->setObjectName(word + QStringLiteral("CommandButton"));
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(84);
        connect(button, &QPushButton::clicked, this,
                [this, type = command.type] { enter([type](QZCommandLineController &line) { (line.*type)(); }); });
        grid->addWidget(button, index / kColumns, index % kColumns);
        // The map is case-sensitive and emplace keeps the first entry of a key. The words here are
        // lower case, so "record", "out" and "full" do not clash with the keypad's "Record", "Out"
        // and "Full".
        m_buttons.emplace(word, button);
        ++index;
    }
    // Column 6 is left free as the gap, and the keypad goes into column 7.
    addKeypad(*grid, kColumns + 1);
    // Has to follow addKeypad: the keypad spans rows 0 to 3, so rowCount is 4 here and the stretch
    // falls on the empty row below. Together with the stretch on column 8 it keeps the buttons
    // packed at the top left.
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(kColumns + 2, 1);
    // The scroll area needs the content's layout in place before it takes the widget, which is why
    // this comes after the grid is filled.
    area->setWidget(content);
    updateTitles();
    if (QZConsoleMainWindow *window = show.mainWindow())
        connect(window, &QZConsoleMainWindow::commandButtonTitlesChanged, this, [this] { updateTitles(); });
}

// The command line and the cue view are looked up at the click, not kept. Without a command line
// the click does nothing, not even a redraw; without a cue view the operation still runs.
void QZCommandButtonsView::enter(const std::function<void(QZCommandLineController &)> &operation)
{
    QZCommandLineController *commandLine = m_show.commandLine();
    if (!commandLine)
        return;
    operation(*commandLine);
    if (QZCueView *view = m_show.cueView())
        view->refreshDisplay();
}

// Collects the keys in one list first and then makes their buttons in a single loop. The keypad
// has a grid of its own: columns 0 to 2 hold digits, 4 to 6 levels, 8 and 9 commands, with columns
// 3 and 7 as gaps.
void QZCommandButtonsView::addKeypad(QGridLayout &grid, int firstColumn)
{
    using Entry = std::function<void(QZCommandLineController &)>;
    struct Key
    {
        // Shown on the button and also its key in the button map, so titles must differ from one
        // another.
        QString title;
        Entry operation;
        int row, column;
    };
    std::vector<Key> keys;
    // The digits as on a numeric keypad, with the point and at.
    const char *const pad[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "."};
    // Three to a row: "7" is at row 0, column 0, and "." with index 10 at row 3, column 1, which
    // leaves row 3, column 2 for "@".
    for (int i = 0; i < int(std::size(pad)); ++i) {
        const QString digit = QLatin1String(pad[i]);
        keys.push_back({digit, [digit](QZCommandLineController &line) {
                            line.addCharacterFromStringToCommandLineSetSelection(digit, false);
                        }, i / 3, i % 3});
    }
    keys.push_back({QStringLiteral("@"),
                    [](QZCommandLineController &line) { line.addAmpersandToCommandLineAndSelect(false); }, 3, 2});
    // Ready levels, three to a row beside the digits.
    QStringList levels{QStringLiteral("Out")};
    // With Out in front and Full behind, the list has eleven entries; "50" has index 5 and lands
    // in row 1, column 6.
    for (int percent = 10; percent <= 90; percent += 10)
        levels.append(QString::number(percent));
    levels.append(QStringLiteral("Full"));
    for (int i = 0; i < levels.size(); ++i) {
        const QString title = levels.at(i);
        // A level is entered as text with its at sign: "50" types "@50", while Out and Full type
        // "@00" and "@100".
        const QString text = title == QLatin1String("Out")    ? QStringLiteral("@00")
                             : title == QLatin1String("Full") ? QStringLiteral("@100")
                                                              : QLatin1Char('@') + title;
        keys.push_back({title, [text](QZCommandLineController &line) { line.addLevelStringToCommandLine(text); },
                        i / 3, 4 + i % 3});
    }
    // The keys that start, extend, edit or run a command.
    const std::pair<const char *, Entry> commands[] = {
        {"Record", [](QZCommandLineController &line) { line.addRecordCommandStringToCommandLine(QStringLiteral("record: ")); }},
        {"Time", [](QZCommandLineController &line) { line.addTimeCommandStringToCommandLine(); }},
        {"Cue:", [](QZCommandLineController &line) { line.addNoCommandStringToCommandLine(QStringLiteral("cue: ")); }},
        {"Delete", [](QZCommandLineController &line) { line.deleteLastCommandCharacter(); }},
        {"Clear", [](QZCommandLineController &line) { line.clearTheCommandLine(); }},
        {"Enter", [](QZCommandLineController &line) { line.commandFieldChanged(); }},
    };
    // Two to a row from column 8, so "Enter" with index 5 sits in row 2, column 9.
    for (int i = 0; i < int(std::size(commands)); ++i)
        keys.push_back({QLatin1String(commands[i].first), commands[i].second, i / 2, 8 + i % 2});

    auto *keypad = new QGridLayout;
    keypad->setSpacing(4);
    keypad->setColumnMinimumWidth(3, 12);
    keypad->setColumnMinimumWidth(7, 12);
    for (Key &key : keys) {
        auto *button = new QPushButton(key.title, this);
        button->setObjectName(key.title + QStringLiteral("KeypadButton"));
        button->setFocusPolicy(Qt::NoFocus);
        button->setMaximumWidth(64);
        // The operation is moved out of the key, which is why the loop takes keys by non-const
        // reference. The title is left intact, as it is still needed for the map.
        connect(button, &QPushButton::clicked, this, [this, operation = std::move(key.operation)] { enter(operation); });
        keypad->addWidget(button, key.row, key.column);
        m_buttons.emplace(key.title, button);
    }
    // Beside the command buttons, so the tab stays as low as they are.
    grid.setColumnMinimumWidth(firstColumn - 1, 16);
    // Adding the layout also moves the keypad's buttons from this view to the scrolled content.
    // The span of four rows matches the keypad's own four, one more than the command buttons fill.
    grid.addLayout(keypad, 0, firstColumn, 4, 1, Qt::AlignLeft | Qt::AlignTop);
}

// The match is exact, so "cue" finds the command button and "Cue:" the keypad key.
QPushButton *QZCommandButtonsView::button(const QString &word) const
{
    const auto it = m_buttons.find(word);
    return it == m_buttons.end() ? nullptr : it->second;
}

// Walks the keypad's buttons too; those keep the title they were made with unless the shortcut
// titles hold an entry under exactly that title.
void QZCommandButtonsView::updateTitles()
{
    // The words whose key the shortcut table sets; the others type a fixed,
    // structural character and say so.
    const QMap<QString, QString> titles = QZCommandLineController::commandButtonTitles();
    for (const auto &[word, button] : m_buttons) {
        if (titles.contains(word))
            button->setText(titles.value(word));
        else if (word == QLatin1String("except"))
            button->setText(QStringLiteral("except--"));
        else if (word == QLatin1String("exclusive"))
            button->setText(QStringLiteral("exclusive-!"));
    }
}

} // namespace tessaline
