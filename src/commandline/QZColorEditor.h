#pragma once

#include "patch/QZIndexedLevelRef.h"
#include "platform/CTColor.h"

#include <QString>
#include <QtGlobal>

#include <QList>

#include <memory>

namespace tessaline {

class QZChannelTemplate;
class QZColorEntry;
class QZCue;
class QZDocumentEditor;

// A colour turned into the levels of each highlighted channel's colour
// parameters, by the channel's colour mixing model (mix types 1 to 22), and
// recorded through the undoable level setter. Channel indices here count
// from 0 (channel number minus 1).
//
// Holds the editor unretained. Threads: main thread only.
class QZColorEditor
{
public:
    explicit QZColorEditor(QZDocumentEditor &editor) : m_editor(editor) {}

    // The parameter levels of a colour for a mixing model; empty for the
    // colour frame (1) and for types outside 2 to 22.
    static QZIndexedLevelRefList levelsForColorMixType(qint64 mixType, const CTColor &color);
    // Writes every pair of the list into the channel (undoably).
    void setCueChannelLevels(const std::shared_ptr<QZCue> &cue, qint64 index, const QZIndexedLevelRefList &levels);
    // A colour frame (a scroller, a colour wheel) takes the defined value
    // whose colour is closest: a value names its colour by a library name
    // ("T05") or title ("T05 Fire Red"). False, changing nothing, when no
    // value of the frame names a colour.
    bool setCueChannelChannelTemplateFrameColor(const std::shared_ptr<QZCue> &cue, qint64 index,
                                                const QZChannelTemplate &channel, const CTColor &color);

    // One undo step over the highlighted channels of the current entry.
    // Answers why channels were left as they were (empty when none were):
    // frames whose values name no colour.
    QString setHighlightedChannelsColorUpdate(const CTColor &color, bool update);
    // A library entry: a frame with a defined value of the entry's name takes
    // that value exactly, else the closest; mix type 17 is left alone.
    QString setHighlightedChannelsWithColorEntryUpdate(const QZColorEntry &entry, bool update);

private:
    // Calls fn for each highlighted channel; fn answers false for a frame
    // that took no colour, and the answer names those channels.
    template <typename Fn> QString forEachHighlightedTemplate(bool update, Fn fn);
    // The frame takes its defined value of that title; false when it has none.
    bool setCueChannelFrameTitle(const std::shared_ptr<QZCue> &cue, qint64 index, const QZChannelTemplate &channel,
                                 const QString &title);

    // Why these frame channels took no colour; empty for none.
    QString framesWithoutColorsText(const QList<qint64> &channels) const;

    QZDocumentEditor &m_editor;
};

} // namespace tessaline
