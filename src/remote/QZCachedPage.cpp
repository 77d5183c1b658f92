/*
 * Builds a page on the first request and again only when its state changes.
 */
#include "remote/QZCachedPage.h"

namespace tessaline {

const QByteArray &QZCachedPage::bytesForState(const QStringList &state, const std::function<QString()> &build)
{
    // The count forces the first build, since an empty state would equal the initial one.
    if (m_builds == 0 || state != m_state) {
        m_bytes = build().toUtf8();
        m_state = state;
        ++m_builds;
    }
    return m_bytes;
}

} // namespace tessaline
