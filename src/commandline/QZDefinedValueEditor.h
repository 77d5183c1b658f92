#pragma once

#include "commandline/QZDefinedValueMenu.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace tessaline {

class QZChannelSetupSheetController;
class QZCueDocument;
class QZDocumentEditor;

// Defined values (named levels of a parameter) applied to the highlighted
// channels, the channel setup sheet's result written into the patch, and the
// patch check. Every edit is one undo group inside the refresh bracket, so
// one undo reverts a whole position, beam or colour group.
// Holds the editor unretained. Threads: main thread only.
class QZDefinedValueEditor
{
public:
    // Subindices of the fixed menus and of the parameter groups.
    static constexpr qint64 kFrameSubindex = 1;
    static constexpr qint64 kPanTiltSubindex = 2;
    static constexpr qint64 kColorSubindex = 23;
    static constexpr qint64 kGoboSubindex = 130;
    static constexpr qint64 kColorCorrectionSubindex = 120;
    static constexpr qint64 kCTCSubindex = 122;

    explicit QZDefinedValueEditor(QZDocumentEditor &editor);

    // Called when a patch check found a fault (the application opens the
    // messages window).
    void setShowMessagesHandler(std::function<void()> handler) { m_showMessages = std::move(handler); }

    // The menu for a channel: for the current subindex when one is chosen,
    // else one submenu per parameter with defined values (the last parameter
    // first). Empty when the channel has none.
    std::optional<QZDefinedValueMenu> definedValueMenuForChannelAtNumber(qint64 channel) const;
    std::optional<QZDefinedValueMenu> definedValueMenuForChannelAtNumberSubindex(qint64 channel,
                                                                                qint64 subindex) const;

    // A value chosen from a menu: with the current subindex, or, when that is
    // 0, the subindex named by the submenu's title.
    void definedValueSelectedForChannelParentTitle(const QString &value, qint64 channel, const QString &parentTitle);
    void definedFrameValueSelectedForChannel(const QString &value, qint64 channel);
    void definedPanTiltValueSelectedForChannel(const QString &value, qint64 channel);
    void definedGoboValueSelectedForChannel(const QString &value, qint64 channel);
    void definedColorValueSelectedForChannel(const QString &value, qint64 channel);
    void definedColorCorrectionValueSelectedForChannel(const QString &value, qint64 channel);
    void definedCTCValueSelectedForChannel(const QString &value, qint64 channel);
    // Position (2-5), beam (6, 7, 12) and colour (18-34) apply their group.
    void definedValueSelectedForChannelSubindex(const QString &value, qint64 channel, qint64 subindex);
    // A value named on the command line: applied as if chosen from the menu
    // of the first highlighted channel that defines it (so a position moves
    // pan, tilt and their fine halves). False when no highlighted channel
    // defines the name.
    bool setDefinedValueOfHighlightedChannels(const QString &name);
    void setPositionWithDefinedValue(const QString &value);
    void setBeamWithDefinedValue(const QString &value);
    void setColorWithDefinedValue(const QString &value);

    // The channel the setup sheet edits; false when the patch is locked.
    bool setupChannelNumber(qint64 channel);
    bool setupHilitedChannels();
    qint64 channelToSetup() const { return m_channelToSetup; }
    // A sheet model on a copy of the channel's template (nullptr without one).
    std::unique_ptr<QZChannelSetupSheetController> channelSetupSheetController() const;
    // OK of the sheet: the edited template goes to every highlighted channel,
    // the first at its own addresses, each next one stepped by the sheet's
    // offsets; both patches when asked; one undo step.
    void setupHighlightedChannelsWithSetupController(const QZChannelSetupSheetController &controller);

    // "patch OK" at level 3, or the fault at level 1 and the messages window.
    void checkPatch();

private:
    // A menu item names an entry of the chosen parameter's table; the other
    // parameters of its group know that value by the entry's name. The text
    // as given when the channel's table has no such entry.
    QString groupNameOfValue(const QString &value, qint64 channel, qint64 subindex) const;
    void applyGroup(const QString &value, std::initializer_list<qint64> subindices);

    QZDocumentEditor &m_editor;
    QZCueDocument &m_doc;
    qint64 m_channelToSetup = 0;
    std::function<void()> m_showMessages;
};

} // namespace tessaline
