#pragma once

#include "app/display/QZChannelDisplayArea.h"
#include "document/QZDisplayConfig.h"
#include "document/QZDisplayConfigManager.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace tessaline {

class QZCueDocument;

// What the display options sheet edits: the show's display configurations
// (pick the current one; add, copy, rename, delete, import and export them)
// and the level mode, layout flags, switches and colours of the selected one.
// Each change is written into the show at once, as one undoable step that
// installs a changed copy of the show's list (undo installs the list as it
// was); Cancel installs the list the sheet opened with, itself undoable.
// Holds the document unretained. Main thread only.
class QZDisplayOptionsSheetController
{
public:
    explicit QZDisplayOptionsSheetController(QZCueDocument &document);

    // The show's list as installed now.
    const QZDisplayConfigManager &manager() const;

    // The table of configurations.
    qsizetype numberOfRows() const;
    QString nameAtRow(qsizetype row) const;
    bool isCurrentRow(qsizetype row) const;
    void setCurrentRow(qsizetype row);
    void setNameAtRow(qsizetype row, const QString &name);
    // The row whose settings the controls show and edit; -1 for the current one.
    qsizetype selectedRow() const { return m_selectedRow; }
    void setSelectedRow(qsizetype row);
    qsizetype selectedIndex() const;
    const QZDisplayConfig &selectedDisplayConfig() const;

    // The selected configuration's settings.
    void setLevelDisplayMode(qint64 mode);
    void setChannelDisplayFlag(qint64 flag, bool on);
    // Automatic layout off sets the custom layout flag. Turning it on drops a
    // stored custom layout, so it asks first (through confirm); false when
    // the answer was no and nothing changed.
    bool setAutomaticLayout(bool on, const std::function<bool()> &confirm);
    void setWideChannels(bool on);
    void setDimStaticOutChannels(bool on);
    void setLiveModePreview(bool on);
    void setDisplayChannelColors(bool on);
    void setCueListShowsProgress(bool on);
    void setColor(QZDisplayConfig::ColorRole role, const CTColor &color);
    void loadColorsFromDefaults();
    void saveColorsToDefaults() const;
    void clearCustomColors();

    // The list.
    void addConfiguration(bool copyCurrent);
    void deleteSelectedConfiguration();
    // A "qzdconfig" file appended (not made current), its layout fitted to
    // the show's channel display; false for a file that does not read.
    bool importDisplayConfigFromFile(const QString &path, const QZChannelDisplayArea &display = {});
    bool exportSelectedDisplayConfigToFile(const QString &path) const;

    // Back to the list as it was when the sheet opened (undoable).
    void cancel();

    // Installs the list in the show with one undo step that puts back the
    // list installed before.
    static void installWithUndo(QZCueDocument &document, QZDisplayConfigManager::Ptr manager);

private:
    // Edits a copy of the installed list (and its selected configuration)
    // and installs it.
    void edit(const std::function<void(QZDisplayConfigManager &list, QZDisplayConfig &selected)> &change);

    QZCueDocument &m_document;
    QZDisplayConfigManager::Ptr m_backup;
    qsizetype m_selectedRow = -1;
};

} // namespace tessaline
