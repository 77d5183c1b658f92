#include "ui/inspector/QZCommandButtonsView.h"

#include "commandline/QZCommandLineController.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"

#include <QGridLayout>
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
        connect(button, &QPushButton::clicked, this, [this, type = command.type] {
            QZCommandLineController *commandLine = m_show.commandLine();
            if (!commandLine)
                return;
            (commandLine->*type)();
            if (QZCueView *view = m_show.cueView())
                view->refreshDisplay();
        });
        grid->addWidget(button, index / kColumns, index % kColumns);
        m_buttons.emplace(word, button);
        ++index;
    }
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(kColumns, 1);
    updateTitles();
    if (QZConsoleMainWindow *window = show.mainWindow())
        connect(window, &QZConsoleMainWindow::commandButtonTitlesChanged, this, [this] { updateTitles(); });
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
