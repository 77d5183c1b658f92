/*
 * Codes a cue part's times and ID, and turns elapsed time or a manual fader position into separate
 * up and down progress, where 1 means done. A timed fade needs resetFadeProgress first, since it
 * clears both values and fixes the delays that calculateProgressWithElapsed measures against.
 */
#include "cues/QZPart.h"

#include "platform/KeyedArchive.h"

#include <algorithm>

namespace tessaline {

QZPart::QZPart(const KeyedUnarchiver &coder) : m_name(coder.decodeIntegerForKey(QStringLiteral("name")))
{
    if (const auto time = coder.nestedArchiveForKey(QStringLiteral("qt")))
        m_qtime = QZCueTime(*time);
}

void QZPart::encodeWithCoder(KeyedArchiver &coder) const
{
    coder.encodeObjectForKey(m_qtime, QStringLiteral("qt"));
    coder.encodeIntegerForKey(m_name, QStringLiteral("name"));
}

std::shared_ptr<QZPart> QZPart::partWithIDName(qint64 idName)
{
    return std::make_shared<QZPart>(idName);
}

std::shared_ptr<QZPart> QZPart::copy() const
{
    auto part = std::make_shared<QZPart>(m_name);
    part->m_qtime = m_qtime;
    return part;
}

void QZPart::resetFadeProgress()
{
    m_fadepup = 0;
    m_fadepdwn = 0;
    m_wuft = std::max(m_qtime.upDelay(), 0.0);
    m_wdft = std::max(m_qtime.downDelay(), 0.0);
}

void QZPart::calculateProgressWithElapsed(double elapsed)
{
    // Until its delay has passed, a direction keeps its reset value 0. Delay 2 and up time 4 give
    // (5 - 2) / 4 = 0.75 at elapsed 5. The cap at 1.0 lets fadeIsFinished compare exactly.
    if (elapsed >= m_wuft) {
        const double up = m_qtime.up();
        m_fadepup = up == 0 ? 1.0 : std::min((elapsed - m_wuft) / up, 1.0);
    }
    if (elapsed >= m_wdft) {
        const double down = m_qtime.down();
        m_fadepdwn = down == 0 ? 1.0 : std::min((elapsed - m_wdft) / down, 1.0);
    }
}

void QZPart::setManualFadePercentage(float p)
{
    const double up = m_qtime.up();
    const double down = m_qtime.down();
    m_fadepup = p;
    m_fadepdwn = p;
    // The shorter direction completes first, in proportion to the two times; a
    // zero time completes as soon as the fade has begun (never 0/0).
    const auto scaled = [p](double longer, double shorter) {
        if (shorter == 0)
            return p > 0 ? 1.0 : 0.0;
        return std::min(longer / shorter * p, 1.0);
    };
    // Up 10, down 5 and p 0.25 leave up at 0.25 and bring down to 10 / 5 * 0.25 = 0.5.
    if (up > down)
        m_fadepdwn = scaled(up, down);
    else if (down > up)
        m_fadepup = scaled(down, up);
}

} // namespace tessaline
