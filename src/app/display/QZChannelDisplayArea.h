#pragma once

#include <QSizeF>

#include <optional>

namespace tessaline {

class QZCueView;
class QZDisplayConfig;

// Where a show's channel display draws: the view that stored boxes draw in
// and the size of the part of it on screen. A show without a window has
// none. Holds the view unretained; made afresh for each use. Main thread.
class QZChannelDisplayArea
{
public:
    QZChannelDisplayArea() = default;
    QZChannelDisplayArea(QZCueView *view, QSizeF visibleSize)
        : m_view(view)
        , m_visibleSize(visibleSize)
    {
    }

    QZCueView *view() const { return m_view; }
    const std::optional<QSizeF> &visibleSize() const { return m_visibleSize; }

    // A configuration read from outside: its stored boxes draw in this
    // display and its zoom fits the stored layout into the visible part.
    // Without a display the zoom stays as read.
    void fitImportedDisplayConfig(QZDisplayConfig &config) const;

private:
    QZCueView *m_view = nullptr;
    std::optional<QSizeF> m_visibleSize;
};

} // namespace tessaline
