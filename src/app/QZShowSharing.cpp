/*
 * Connects one show to HTTP sharing: it registers the show's web pages with the application and
 * answers what those pages ask for. Commands are checked and then run on the show's command line,
 * with any refusal returned as text. Buttons and the cue label go to the window hooks first and
 * fall back to the document, while pictures and page owners come from the hooks alone.
 */
#include "app/QZShowSharing.h"

#include "app/TessalineAppDelegate.h"
#include "commandline/QZCommandLineController.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"

namespace tessaline {

QZShowSharing::QZShowSharing(TessalineAppDelegate &app, QZCueDocument &document,
                             QZCommandLineController *commandLine, QZLiveController *live, Hooks hooks)
    : m_app(app)
    , m_doc(document)
    , m_commandLine(commandLine)
    , m_hooks(std::move(hooks))
    , m_pages(document, *this, live)
{
    // The application is given a pointer to a member, so the destructor must take it back before
    // m_pages is destroyed.
    m_app.addSharingWindow(&m_pages);
}

QZShowSharing::~QZShowSharing()
{
    m_app.removeSharingWindow(&m_pages);
}

QString QZShowSharing::netSharingAddress() const
{
    return m_app.netSharingAddress();
}

QString QZShowSharing::interpretExternalCommandString(const QString &command)
{
    if (!m_commandLine) {
        const QString why = QStringLiteral("%1 takes no commands").arg(m_doc.displayName());
        CTLog::log(QStringLiteral("HTTP sharing: %1: \"%2\"").arg(why, command));
        return why;
    }
    // Checked whole before any piece runs, as a script's command is.
    if (QString problem = m_commandLine->externalCommandStringProblem(command); !problem.isEmpty()) {
        m_commandLine->reportRefusedCommand(problem);
        return problem;
    }
    // The refusal slot is emptied for this command and its earlier content put back afterwards. If
    // it held "A" and this command is refused with "B", the caller gets "B" and the slot holds "A"
    // again. An empty result means no refusal was recorded.
    const QString outer = m_commandLine->exchangeLastRefusal(QString());
    m_commandLine->interpretExternalCommandString(command);
    return m_commandLine->exchangeLastRefusal(outer);
}

void QZShowSharing::performPageButton(const QString &name)
{
    if (m_hooks.pageButton && m_hooks.pageButton(name))
        return;
    const int mode = m_doc.displayMode();
    if (name == QLatin1String("cue") || name == QLatin1String("group") || name == QLatin1String("sub")) {
        m_doc.setMasterDisplayMode(name == QLatin1String("cue") ? 0 : name == QLatin1String("group") ? 1 : 2);
    } else if (name == QLatin1String("live")) {
        m_doc.setMasterDisplayMode(-1);
    } else if ((name == QLatin1String("prev") || name == QLatin1String("next")) && !m_doc.liveMode()) {
        // Display mode 1 steps through groups, 2 through subs and any other through cues. A
        // missing list, current entry or neighbour leaves the selection as it is.
        const std::shared_ptr<QZCueList> &list = mode == 1 ? m_doc.groups() : mode == 2 ? m_doc.subs() : m_doc.cues();
        const auto current = m_doc.currentCueForMode(mode);
        if (!list || !current)
            return;
        const auto target = name == QLatin1String("prev") ? list->prevCue(current.get())
                                                          : list->nextCueLinkFx(current.get(), false, false);
        if (!target)
            return;
        if (mode == 1)
            m_doc.setCurrentQZGroup(target);
        else if (mode == 2)
            m_doc.setCurrentQZSub(target);
        else
            m_doc.setCurrentQZCue(target);
    }
}

QString QZShowSharing::cueLabel() const
{
    if (m_hooks.cueLabel)
        return m_hooks.cueLabel();
    // Live mode is tested first, so it wins over whatever display mode is set.
    if (m_doc.liveMode())
        return QStringLiteral("Live");
    switch (m_doc.displayMode()) {
    case 1: return QStringLiteral("Group");
    case 2: return QStringLiteral("Sub");
    default: return QStringLiteral("Cue");
    }
}

QImage QZShowSharing::displayImage()
{
    return m_hooks.displayImage ? m_hooks.displayImage() : QImage();
}

QZNetSharingDelegate *QZShowSharing::pageOwner(const QString &page)
{
    // An unknown page gives null, which the caller has to expect.
    const auto it = m_hooks.pageOwners.find(page);
    return it == m_hooks.pageOwners.end() ? nullptr : it->second;
}

} // namespace tessaline
