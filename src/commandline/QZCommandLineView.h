#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tessaline {

// What the command-line controller asks of the window: the command field,
// its buttons and the channel display. Headless runs keep the defaults
// (nothing shown, every offered subindex chosen).
// Main thread.
class QZCommandLineView
{
public:
    virtual ~QZCommandLineView() = default;
    // The field's text changed (the controller holds the text).
    virtual void commandFieldChanged(const QString &) {}
    // Next-cue mode tints the field (pink while on).
    virtual void setNextCueTint(bool) {}
    // A click in the channel display clears the command first.
    virtual void setClickClearsCommand(bool) {}
    // The highlighted channels changed: simple display update, controls reload.
    virtual void channelsChanged() {}
    // The shortcut table changed: the buttons take their new titles.
    virtual void buttonTitlesChanged() {}
    // The patch table that "find:" searches: how it lists the patch (None
    // while no table is shown), its selected row (-1 for none), and selecting
    // a row, scrolled into view, or clearing the selection (-1).
    enum class PatchTableOrder { None, ByChannel, ByAddress };
    virtual PatchTableOrder patchTableOrder() const { return PatchTableOrder::None; }
    virtual qint64 patchTableSelectedRow() const { return -1; }
    virtual void selectPatchTableRow(qint64) {}
    // A command was refused, in part or whole: why, naming what was typed.
    virtual void commandRefused(const QString &) {}
    // A refusal shown before no longer holds: it goes, unless another text
    // took its place meanwhile. An empty text: whatever answer is shown goes.
    virtual void commandRefusalWithdrawn(const QString &) {}
    // The subindices to act on, from those offered; none when cancelled.
    virtual std::optional<QList<qint64>> chooseSubindices(const QList<qint64> &offered) { return offered; }
};

} // namespace tessaline
