#include "ui/tables/QZImportExportMenu.h"

#include "app/tables/OptionSheet.h"
#include "ui/tables/QZOptionSheetDialog.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>

namespace tessaline {

namespace {

QString filterFor(const QStringList &types)
{
    QStringList patterns;
    for (const QString &type : types)
        patterns.append(QStringLiteral("*.") + type);
    return QStringLiteral("Files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

QFileDialog *fileDialog(QWidget &window, const QString &title, const QString &proposed, const QStringList &types,
                        std::function<void(const QString &)> chosen)
{
    auto *dialog = new QFileDialog(&window, title, proposed, filterFor(types));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, std::move(chosen));
    return dialog;
}

} // namespace

QZImportExportMenu::QZImportExportMenu(QZCueDocument &document, QWidget &window)
    : QObject(&window), m_window(window), m_commands(document, *this)
{
    setObjectName(QStringLiteral("importExportMenu"));
}

QMenu &QZImportExportMenu::menuNamed(QMenuBar &bar, const QString &title, bool first)
{
    for (QAction *action : bar.actions())
        if (action->menu() && action->text().remove(QLatin1Char('&')) == title)
            return *action->menu();
    auto *menu = new QMenu(QLatin1Char('&') + title, &bar);
    if (first)
        bar.insertMenu(bar.actions().value(0), menu);
    else
        bar.addMenu(menu);
    return *menu;
}

void QZImportExportMenu::addMenuItems(QMenuBar &bar)
{
    QMenu &file = menuNamed(bar, QStringLiteral("File"), true);
    const std::pair<const char *, void (QZShowImportExport::*)()> fileItems[] = {
        {"Import Cues…", &QZShowImportExport::importQZCues},
        {"Import ASCII…", &QZShowImportExport::importASCIIFile},
        {"Export ASCII…", &QZShowImportExport::exportASCII},
        {"Import Channel Data…", &QZShowImportExport::importChannelData},
        {"Merge Channel Data…", &QZShowImportExport::mergeChannelData},
        {"Export Channel Data…", &QZShowImportExport::exportChannelData},
    };
    file.addSeparator();
    for (const auto &[title, run] : fileItems) {
        QAction *action = file.addAction(QString::fromUtf8(title));
        connect(action, &QAction::triggered, this, [this, run = run] { (m_commands.*run)(); });
    }

    QMenu &edit = menuNamed(bar, QStringLiteral("Edit"));
    edit.addSeparator();
    QAction *copy = edit.addAction(QStringLiteral("Copy ASCII"));
    connect(copy, &QAction::triggered, this, [this] { m_commands.copyASCII(); });
    QAction *paste = edit.addAction(QStringLiteral("Paste ASCII"));
    connect(paste, &QAction::triggered, this, [this] { m_commands.pasteASCII(); });
    connect(&edit, &QMenu::aboutToShow, paste, [this, paste] { paste->setEnabled(m_commands.canPasteASCII()); });
}

void QZImportExportMenu::chooseOpenPath(const QString &title, const QString &message, const QStringList &types,
                                        std::function<void(const QString &)> chosen)
{
    QFileDialog *dialog = fileDialog(m_window, title, QDir::homePath(), types, std::move(chosen));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::FileName, message);
    dialog->open();
}

void QZImportExportMenu::chooseSavePath(const QString &proposedName, const QStringList &types,
                                        std::function<void(const QString &)> chosen)
{
    QFileDialog *dialog = fileDialog(m_window, QStringLiteral("Save"), proposedName, types, std::move(chosen));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->open();
}

void QZImportExportMenu::runOptionSheet(std::shared_ptr<OptionSheet> sheet, const QString &title,
                                        std::function<void(int)> done)
{
    auto *dialog = new QZOptionSheetDialog(*sheet, title, &m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet lives as long as its dialog.
    dialog->openWithCallback([sheet, done = std::move(done)](int code) { done(code); });
}

} // namespace tessaline
