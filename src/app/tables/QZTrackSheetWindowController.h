#pragma once

#include "app/tables/PrintableSheet.h"
#include "app/tables/ReloadListeners.h"
#include "cues/QZQLevel.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace tessaline {

class QZCommandLineController;
class QZCue;
class QZCueDocument;
class QZCueList;
class QZDocumentEditor;

// The track sheet of a show: one row per cue (or group, or sub), one column
// per channel (every channel, or only those patched for the parameter shown),
// the levels of one subindex at a time in percent, hexadecimal or DMX. Cells
// compare each cue's level with the cue before it; a cue's row shows the
// levels it plays (tracked, with its group presets). Levels are edited in a
// cell or set for a channel range in all selected rows as one undo step; a
// level the parameter cannot take is refused with a message. The grid
// exports as CSV or tab-separated text.
// Computes every cell from the show on demand; keeps only the patched
// channel list and the cached row count.
// Holds the command line (and through it the show) unretained. Main thread.
class QZTrackSheetWindowController
{
public:
    enum Mode { CueMode, GroupMode, SubMode };
    enum LevelDisplay { PercentDisplay, HexDisplay, DMXDisplay };
    enum class Change { Same, Increased, Decreased, Zero };

    explicit QZTrackSheetWindowController(QZCommandLineController &commandLine);

    QZCueDocument &cueDocument() const;
    std::shared_ptr<QZCueList> cueList() const;
    std::shared_ptr<QZCue> cueAtIndex(qsizetype row) const;
    // The views told when the rows were read again.
    ReloadListeners &reloadListeners() { return m_reloadListeners; }

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    qint64 currentSubindex() const { return m_currentsubindex; }
    void setCurrentSubindex(qint64 subindex);
    LevelDisplay levelDisplayMode() const { return m_levelDisplayMode; }
    void setLevelDisplayMode(LevelDisplay mode);
    bool showPatchedOnly() const { return m_showPatchedOnly; }
    void setShowPatchedOnly(bool on);
    void updateForPatchedChannels();
    void reload();

    // ---- the grid ----
    qsizetype numberOfRows();
    // The channels shown, in column order.
    qsizetype numberOfChannelColumns() const;
    qint64 channelForColumn(qsizetype column) const;
    QString numberStringForRow(qsizetype row) const;
    QString levelStringForChannelRow(qint64 channel, qsizetype row) const;
    Change changeForChannelRow(qint64 channel, qsizetype row) const;

    // ---- edits ----
    // A typed level as the show reads it, or a null text when the level is
    // outside what the parameter takes (0 to 100 %, 0 to 255 in DMX).
    QString levelTextForTyped(const QString &typed) const;
    bool setLevelForChannelRow(qint64 channel, qsizetype row, const QString &typed);
    // "n" or "a>b" channels at the level in every given row: one undo step.
    bool setLevelsInRows(const QList<qsizetype> &rows, const QString &channels, const QString &level);

    // ---- export ----
    QString delimitedStringForRowToDelimiter(qsizetype first, qsizetype last, const QString &delimiter);
    // "," for a ".csv" path, a tab otherwise.
    bool exportTextFile(const QString &path);
    // The grid on paper: every row and every channel shown, in the level
    // display chosen, under the show's name and the parameter.
    PrintableSheet printableSheet();

private:
    // The level's text in the level display mode; empty for no level.
    QString levelText(const std::optional<QZQLevel> &level) const;

    QZCommandLineController &m_cl;
    // Outlives the command line (the show window closes its command line first).
    QZCueDocument &m_doc;
    QZDocumentEditor &m_editor;
    Mode m_mode = CueMode;
    LevelDisplay m_levelDisplayMode = PercentDisplay;
    qint64 m_currentsubindex = 0;
    bool m_showPatchedOnly = false;
    std::optional<QList<qint64>> m_patchedChannelList;
    std::optional<qsizetype> m_numberOfCues;
    ReloadListeners m_reloadListeners;
};

} // namespace tessaline
