#pragma once

#include "patch/QZIndexedLevelRef.h"

#include <QtGlobal>

#include <memory>

namespace tessaline {

class CTColor;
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
    // A colour frame takes the defined value whose library colour is closest.
    void setCueChannelChannelTemplateFrameColor(const std::shared_ptr<QZCue> &cue, qint64 index,
                                                const QZChannelTemplate &channel, const CTColor &color);

    // One undo step over the highlighted channels of the current entry.
    void setHighlightedChannelsColorUpdate(const CTColor &color, bool update);
    // A library entry: a frame with a defined value of the entry's name takes
    // that value exactly; mix type 17 is left alone.
    void setHighlightedChannelsWithColorEntryUpdate(const QZColorEntry &entry, bool update);

private:
    template <typename Fn> void forEachHighlightedTemplate(bool update, Fn fn);
    // The frame takes its defined value of that title; false when it has none.
    bool setCueChannelFrameTitle(const std::shared_ptr<QZCue> &cue, qint64 index, const QZChannelTemplate &channel,
                                 const QString &title);

    QZDocumentEditor &m_editor;
};

} // namespace tessaline
