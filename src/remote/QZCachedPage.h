#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessaline {

// One web page kept as the bytes last sent. The caller gathers what the page
// shows (a few short texts, cheap to gather on every request); the page is
// built again only when that differs from what the kept bytes were built
// from, so a flood of requests for an unchanged show costs a comparison each
// and the page can never be older than the show.
// Main thread (any single thread).
class QZCachedPage
{
public:
    // The page's UTF-8 bytes for this state, from build() when it changed.
    const QByteArray &bytesForState(const QStringList &state, const std::function<QString()> &build);
    // How many times the page was built.
    int builds() const { return m_builds; }

private:
    QStringList m_state;
    QByteArray m_bytes;
    int m_builds = 0;
};

} // namespace tessaline
