/*
 * Sends the sheet's changes through edit(), which copies the installed list, lets a lambda change
 * the copy and passes it to installWithUndo(). Earlier lists are kept whole by the undo steps and
 * by m_backup, so an installed list must not be changed in place. Reads go through manager() to
 * the list installed at that moment, so they follow undo and redo.
 */
#include "app/display/QZDisplayOptionsSheetController.h"

#include "document/QZCueDocument.h"
#include "platform/CTUndoManager.h"

namespace tessaline {

QZDisplayOptionsSheetController::QZDisplayOptionsSheetController(QZCueDocument &document)
    : m_document(document), m_backup(document.userDisplayManager())
{
}

const QZDisplayConfigManager &QZDisplayOptionsSheetController::manager() const
{
    return *m_document.userDisplayManager();
}

void QZDisplayOptionsSheetController::installWithUndo(QZCueDocument &document, QZDisplayConfigManager::Ptr manager)
{
    // The old list is captured before the next call replaces it. Running the step enters this
    // function again, which registers the opposite step and so provides redo.
    document.undoManager().registerUndoWithTarget(&document, [&document, old = document.userDisplayManager()] {
        installWithUndo(document, old);
    });
    document.applyDisplayConfigurations(std::move(manager));
    // The Edit menu names the step ("Undo Display Options"), not a bare "Undo".
    if (!document.undoManager().isUndoing() && !document.undoManager().isRedoing())
        document.undoManager().setActionNameIfUnnamed(QStringLiteral("Display Options"));
}

// The lambda gets the whole list as well as the selected configuration, so row operations and
// settings share one path. Undo relies on copy() giving the new list configurations of its own.
void QZDisplayOptionsSheetController::edit(
    const std::function<void(QZDisplayConfigManager &, QZDisplayConfig &)> &change)
{
    auto list = manager().copy();
    // Worked out from the installed list but used on the copy, which has the same rows until
    // change runs.
    const qsizetype index = selectedIndex();
    change(*list, *list->configurations().at(index));
    installWithUndo(m_document, std::move(list));
}

// The table.

qsizetype QZDisplayOptionsSheetController::numberOfRows() const
{
    return manager().configurations().size();
}

QString QZDisplayOptionsSheetController::nameAtRow(qsizetype row) const
{
    return row >= 0 && row < numberOfRows() ? manager().configurations().at(row)->name() : QString();
}

bool QZDisplayOptionsSheetController::isCurrentRow(qsizetype row) const
{
    // The sign is tested before the cast, because -1 as a quint64 would be a huge index and not
    // "no row".
    return row >= 0 && quint64(row) == manager().currentIndex();
}

void QZDisplayOptionsSheetController::setCurrentRow(qsizetype row)
{
    // A row outside the list returns before edit(), so it leaves no undo step.
    if (row < 0 || row >= numberOfRows())
        return;
    edit([row](QZDisplayConfigManager &list, QZDisplayConfig &) { list.setCurrentIndex(quint64(row)); });
}

void QZDisplayOptionsSheetController::setNameAtRow(qsizetype row, const QString &name)
{
    if (row < 0 || row >= numberOfRows())
        return;
    // Renames the given row, which need not be the selected one; the selected configuration passed
    // in is ignored.
    edit([row, name](QZDisplayConfigManager &list, QZDisplayConfig &) { list.configurations().at(row)->setName(name); });
}

void QZDisplayOptionsSheetController::setSelectedRow(qsizetype row)
{
    // A row outside the list is stored as -1, which makes selectedIndex() follow the current
    // configuration.
    m_selectedRow = row >= 0 && row < numberOfRows() ? row : -1;
}

qsizetype QZDisplayOptionsSheetController::selectedIndex() const
{
    // The list may have shrunk (undo) since the row was chosen.
    if (m_selectedRow >= 0 && m_selectedRow < numberOfRows())
        return m_selectedRow;
    // m_selectedRow is left as it is, so a redo that brings the row back makes the choice valid
    // again. With row 2 chosen and only 2 rows left, the current index is used.
    return qsizetype(manager().currentIndex());
}

const QZDisplayConfig &QZDisplayOptionsSheetController::selectedDisplayConfig() const
{
    return *manager().configurations().at(selectedIndex());
}

// Settings.

void QZDisplayOptionsSheetController::setLevelDisplayMode(qint64 mode)
{
    edit([mode](QZDisplayConfigManager &, QZDisplayConfig &config) { config.setLevelDisplayMode(mode); });
}

void QZDisplayOptionsSheetController::setChannelDisplayFlag(qint64 flag, bool on)
{
    edit([flag, on](QZDisplayConfigManager &, QZDisplayConfig &config) { config.setChannelDisplayFlagTo(flag, on); });
}

bool QZDisplayOptionsSheetController::setAutomaticLayout(bool on, const std::function<bool()> &confirm)
{
    const QZDisplayConfig &config = selectedDisplayConfig();
    // Asks only when there is something to lose: the custom layout flag is set and boxes are
    // stored. An empty confirm counts as a yes.
    if (on && config.channelDisplayFlag(QZDisplayConfig::kCustomLayoutFlag) && config.channelBoxes() && confirm &&
        !confirm())
        return false;
    // The flag means the opposite of the switch: automatic layout on clears it, off sets it.
    setChannelDisplayFlag(QZDisplayConfig::kCustomLayoutFlag, !on);
    return true;
}

void QZDisplayOptionsSheetController::setWideChannels(bool on)
{
    edit([on](QZDisplayConfigManager &, QZDisplayConfig &config) { config.setWideChannels(on); });
}

void QZDisplayOptionsSheetController::setDimStaticOutChannels(bool on)
{
    edit([on](QZDisplayConfigManager &, QZDisplayConfig &config) { config.setDimStaticOutChannels(on); });
}

void QZDisplayOptionsSheetController::setLiveModePreview(bool on)
{
    edit([on](QZDisplayConfigManager &, QZDisplayConfig &config) { config.setLiveModePreview(on); });
}

void QZDisplayOptionsSheetController::setDisplayChannelColors(bool on)
{
    edit([on](QZDisplayConfigManager &, QZDisplayConfig &config) { config.setDisplayChannelColors(on); });
}

void QZDisplayOptionsSheetController::setCueListShowsProgress(bool on)
{
    // The configuration stores the setting as a "disable" switch, hence the negation.
    edit([on](QZDisplayConfigManager &, QZDisplayConfig &config) { config.setDisableCueListProgress(!on); });
}

void QZDisplayOptionsSheetController::setColor(QZDisplayConfig::ColorRole role, const CTColor &color)
{
    edit([role, color](QZDisplayConfigManager &, QZDisplayConfig &config) { config.setColor(role, color); });
}

void QZDisplayOptionsSheetController::loadColorsFromDefaults()
{
    edit([](QZDisplayConfigManager &, QZDisplayConfig &config) { config.loadColorsFromDefaults(); });
}

void QZDisplayOptionsSheetController::saveColorsToDefaults() const
{
    selectedDisplayConfig().saveColorsToDefaults();
}

void QZDisplayOptionsSheetController::clearCustomColors()
{
    edit([](QZDisplayConfigManager &, QZDisplayConfig &config) { config.clearCustomColors(); });
}

// The list.

void QZDisplayOptionsSheetController::addConfiguration(bool copyCurrent)
{
    edit([copyCurrent](QZDisplayConfigManager &list, QZDisplayConfig &) { list.addNewDisplayConfiguration(copyCurrent); });
}

void QZDisplayOptionsSheetController::deleteSelectedConfiguration()
{
    // Needs a row chosen explicitly, not the fallback to the current one, and keeps at least one
    // configuration in the list.
    if (m_selectedRow < 0 || m_selectedRow >= numberOfRows() || numberOfRows() < 2)
        return;
    const qsizetype row = m_selectedRow;
    // Cleared before the edit, so the selection does not slide onto the row that moves into the
    // gap. The lambda uses the copy in row.
    m_selectedRow = -1;
    edit([row](QZDisplayConfigManager &list, QZDisplayConfig &) { list.removeDisplayConfigurationAtIndex(quint64(row)); });
}

bool QZDisplayOptionsSheetController::importDisplayConfigFromFile(const QString &path,
                                                                  const QZChannelDisplayArea &display)
{
    const auto config = QZDisplayConfigManager::displayConfigFromFile(path);
    if (!config)
        return false;
    // Fitted before it joins the list, so the fitting belongs to the same undo step as the import.
    display.fitImportedDisplayConfig(*config);
    edit([config](QZDisplayConfigManager &list, QZDisplayConfig &) {
        auto configurations = list.configurations();
        configurations.append(config);
        list.setConfigurations(configurations);
    });
    return true;
}

bool QZDisplayOptionsSheetController::exportSelectedDisplayConfigToFile(const QString &path) const
{
    return QZDisplayConfigManager::writeDisplayConfigToFile(selectedDisplayConfig(), path);
}

void QZDisplayOptionsSheetController::cancel()
{
    // Compares pointers, not contents: an untouched list adds no undo step, while settings changed
    // and then set back by hand still install the backup.
    if (m_document.userDisplayManager() != m_backup)
        installWithUndo(m_document, m_backup);
}

} // namespace tessaline
