#include "commandline/QZCommandLineState.h"

#include "commandline/QZCommandLineFeedback.h"
#include "commandline/QZCommandLineView.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "foundation/CTRepeatedLog.h"

#include <utility>

namespace tessaline {

void QZCommandLineState::setCommandFieldString(const QString &t)
{
    text = t;
    if (m_view)
        m_view->commandFieldChanged(text);
}

void QZCommandLineState::setText(const QString &t)
{
    setCommandFieldString(t);
    echo(text);
}

void QZCommandLineState::echo(const std::optional<QString> &t) const
{
    if (m_feedback)
        m_feedback->commandLineChanged(t);
}

void QZCommandLineState::dimmerCheckChanged(const QString &dimmer) const
{
    if (m_feedback)
        m_feedback->dimmerCheckChanged(dimmer);
}

void QZCommandLineState::channelsChanged() const
{
    if (m_view)
        m_view->channelsChanged();
}

void QZCommandLineState::setClickClearsCommand(bool on) const
{
    if (m_view)
        m_view->setClickClearsCommand(on);
}

void QZCommandLineState::reportRefusedCommand(const QString &why)
{
    lastRefusal = why;
    // A door flooding with refused commands writes a few lines, counted.
    CTRepeatedLog::log(why);
    if (m_view)
        m_view->commandRefused(why);
}

void QZCommandLineState::withdrawRefusal(const QString &onlyThis)
{
    if (onlyThis.isEmpty() || lastRefusal == onlyThis)
        lastRefusal.clear();
    // The line may show a door's refusal that the door took back out of
    // lastRefusal to answer its caller: the view goes by what it shows.
    // Without a text every answer shown goes, notes that were no refusal too.
    if (m_view)
        m_view->commandRefusalWithdrawn(onlyThis);
}

void QZCommandLineState::setNextCueCommandMode(bool on)
{
    m_nextCueCommandMode = on;
    if (m_view)
        m_view->setNextCueTint(on);
}

std::shared_ptr<QZCue> QZCommandLineState::currentCueForCommand() const
{
    return m_nextCueCommandMode ? m_doc.nextCue() : m_doc.currentCueForMode(m_doc.displayMode());
}

void QZCommandLineState::setLastCommand(const QString &t)
{
    m_lastCommand = t;
    m_doc.setLastCommand(t);
}

void QZCommandLineState::setLastLevel(float level)
{
    if (level > 0 && level <= 100)
        m_lastLevel = level;
}

} // namespace tessaline
