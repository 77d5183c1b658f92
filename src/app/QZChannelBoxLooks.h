#pragma once

#include "document/QZChannelBoxContext.h"

#include <vector>

namespace tessaline {

class QZChannelBox;
class QZCueDocument;

// Each box's appearance, kept between refreshes and worked out again only
// when something it shows may have changed. A full refresh works every box
// out (an edit, a selection or a patch change may touch any box). A levels
// refresh (a fade step) reads each box's levels and marks in the cues it
// compares and works out only the boxes where one moved, or every box when
// anything they share changed (the cues shown, masters, mode, subindex,
// patch or group list, options) or the boxes draw channel colours, which
// other parameters' levels make.
// The levels are read under the document's live-state lock, which the
// output pass holds while it rewrites the sub buffers.
// Main thread.
class QZChannelBoxLooks
{
public:
    // Every box worked out for the context.
    void refreshAll(QZCueDocument &document, const std::vector<QZChannelBox> &boxes,
                    const QZChannelBoxContext &context);
    // Only the boxes whose levels or marks changed since the last refresh;
    // answers their indices in list order.
    const std::vector<size_t> &refreshLevels(QZCueDocument &document, const std::vector<QZChannelBox> &boxes,
                                             const QZChannelBoxContext &context);
    // Forgets every look (after a new layout): the next refresh works all out.
    void clear();

    const std::vector<QZChannelBoxAppearance> &looks() const { return m_looks; }
    size_t size() const { return m_looks.size(); }
    // Boxes worked out so far (for measurements).
    quint64 workedOut() const { return m_workedOut; }

private:
    static bool sameShared(const QZChannelBoxContext &a, const QZChannelBoxContext &b);

    std::vector<QZChannelBoxAppearance> m_looks;
    std::vector<QZChannelBoxLevels> m_inputs;
    std::vector<size_t> m_changed;
    // The context of the last refresh; its cues stay alive with it, so a new
    // cue never passes for the old one at the same address.
    QZChannelBoxContext m_context;
    bool m_haveContext = false;
    quint64 m_workedOut = 0;
};

} // namespace tessaline
