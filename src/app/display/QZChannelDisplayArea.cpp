/*
 * Gives an imported configuration's boxes their view first, then fits the zoom to the visible
 * size.
 */
#include "app/display/QZChannelDisplayArea.h"

#include "document/QZDisplayConfig.h"

namespace tessaline {

void QZChannelDisplayArea::fitImportedDisplayConfig(QZDisplayConfig &config) const
{
    config.initChannelBoxesView(m_view);
    config.autoZoomInView(m_visibleSize);
}

} // namespace tessaline
