#pragma once

#include "remote/QZCachedPage.h"
#include "remote/QZNetSharingDelegate.h"

#include <QString>

#include <functional>

namespace tessaline {

class QZCueDocument;
class QZLiveController;

// The live controller's two pages (the live page with the cue fields and the
// Back, Stop, Go and Hold buttons, and the scenes page) and their form posts.
// Every text of the show is escaped before it goes into the page.
// Main thread.
class QZLiveWebPages : public QZNetSharingDelegate
{
public:
    // The show's base link (http://host:port/title) for an address, and the
    // show's row of links.
    using BaseForAddress = std::function<QString(const QString &address)>;
    using LinksWriter = std::function<void(QString &page, const QString &address)>;

    QZLiveWebPages(QZCueDocument &document, QZLiveController &live, std::function<QString()> address,
                   BaseForAddress base, LinksWriter links);

    bool respondsTo(Operation operation) const override
    {
        return operation == Operation::GET || operation == Operation::POST;
    }
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path) override;
    void writeSharingDataToFileHandleForPOSTRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                        const QZHTTPArgs *args) override;

    // An empty address leaves out the forms' targets and the links.
    QString HTMLStringForNetAddress(const QString &address) const;
    QString HTMLScenesForNetAddress(const QString &address) const;
    static QString htmlFormWithHref(const QString &url);

private:
    QString sceneRows() const;
    // What the scenes page shows; the live page shows more.
    QStringList scenesState(const QString &address) const;

    QZCueDocument &m_doc;
    QZLiveController &m_live;
    std::function<QString()> m_address;
    BaseForAddress m_base;
    LinksWriter m_links;
    // Built once per change of what they show, not per request.
    QZCachedPage m_livePage;
    QZCachedPage m_scenesPage;
};

} // namespace tessaline
