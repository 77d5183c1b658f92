#include "ui/inspector/QZCommandButtonsView.h"

#include "commandline/QZCommandLineController.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaline {

namespace {

struct CommandButton
{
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
constexpr int kColumns = 6;

} // namespace

QZCommandButtonsView::QZCommandButtonsView(QZShowWindowController &show, QWidget *parent)
    : QWidget(parent)
    , m_show(show)
{
    setObjectName(QStringLiteral("commandButtons"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(4);
    int index = 0;
    for (const CommandButton &command : kButtons) {
        const QString word = QLatin1String(command.word);
        auto *button = new QPushButton(this);
        button->setObjectName(word + QStringLiteral("CommandButton"));
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(84);
        connect(button, &QPushButton::clicked, this,
                [this, type = command.type] { enter([type](QZCommandLineController &line) { (line.*type)(); }); });
        grid->addWidget(button, index / kColumns, index % kColumns);
        m_buttons.emplace(word, button);
        ++index;
    }
    addKeypad(*grid, grid->rowCount());
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(kColumns, 1);
    updateTitles();
    if (QZConsoleMainWindow *window = show.mainWindow())
        connect(window, &QZConsoleMainWindow::commandButtonTitlesChanged, this, [this] { updateTitles(); });
}

void QZCommandButtonsView::enter(const std::function<void(QZCommandLineController &)> &operation)
{
    QZCommandLineController *commandLine = m_show.commandLine();
    if (!commandLine)
        return;
    operation(*commandLine);
    if (QZCueView *view = m_show.cueView())
        view->refreshDisplay();
}

void QZCommandButtonsView::addKeypad(QGridLayout &grid, int firstRow)
{
    using Entry = std::function<void(QZCommandLineController &)>;
    const auto typed = [](const QString &character) {
        return Entry([character](QZCommandLineController &line) {
            line.addCharacterFromStringToCommandLineSetSelection(character, false);
        });
    };
    const auto level = [](const QString &text) {
        return Entry([text](QZCommandLineController &line) { line.addLevelStringToCommandLine(text); });
    };
    std::vector<std::pair<QString, Entry>> keys;
    for (const char *digit : {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "."})
        keys.emplace_back(QLatin1String(digit), typed(QLatin1String(digit)));
    keys.emplace_back(QStringLiteral("@"), [](QZCommandLineController &line) {
        line.addAmpersandToCommandLineAndSelect(false);
    });
    keys.emplace_back(QStringLiteral("Out"), level(QStringLiteral("@00")));
    for (int percent = 10; percent <= 90; percent += 10)
        keys.emplace_back(QString::number(percent), level(QStringLiteral("@%1").arg(percent)));
    keys.emplace_back(QStringLiteral("Full"), level(QStringLiteral("@100")));
    keys.emplace_back(QStringLiteral("Record"), [](QZCommandLineController &line) {
        line.addRecordCommandStringToCommandLine(QStringLiteral("record: "));
    });
    keys.emplace_back(QStringLiteral("Time"), [](QZCommandLineController &line) {
        line.addTimeCommandStringToCommandLine();
    });
    keys.emplace_back(QStringLiteral("Cue:"), [](QZCommandLineController &line) {
        line.addNoCommandStringToCommandLine(QStringLiteral("cue: "));
    });
    keys.emplace_back(QStringLiteral("Delete"), [](QZCommandLineController &line) {
        line.deleteLastCommandCharacter();
    });
    keys.emplace_back(QStringLiteral("Clear"), [](QZCommandLineController &line) { line.clearTheCommandLine(); });
    keys.emplace_back(QStringLiteral("Enter"), [](QZCommandLineController &line) { line.commandFieldChanged(); });

    grid.addWidget(new QLabel(QStringLiteral("Keypad"), this), firstRow, 0, 1, kColumns);
    ++firstRow;
    int index = 0;
    for (auto &[title, operation] : keys) {
        auto *button = new QPushButton(title, this);
        button->setObjectName(title + QStringLiteral("KeypadButton"));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, operation = std::move(operation)] { enter(operation); });
        grid.addWidget(button, firstRow + index / kColumns, index % kColumns);
        m_buttons.emplace(title, button);
        ++index;
    }
}

QPushButton *QZCommandButtonsView::button(const QString &word) const
{
    const auto it = m_buttons.find(word);
    return it == m_buttons.end() ? nullptr : it->second;
}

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
