#pragma once

#include "remote/QZCachedPage.h"
#include "remote/QZNetSharingWindow.h"

#include <QString>

#include <memory>

namespace tessaline {

class QZCueDocument;
class QZLiveController;
class QZLiveWebPages;
class QZShowWebActions;

// The pages a show serves under its title: the main page (the channel display
// picture, the display mode and parameter buttons, previous and next cue), the
// remote page, the picture itself, the live and scenes pages, and the pages
// of the show's other windows through their owners. Commands come as the
// "cmdline" argument of a GET or the "docmd"/"rmtcmd" fields of a POST and go
// to the show's command line. Every text of the show is escaped before it
// goes into a page.
// Main thread.
class QZShowWebPages : public QZNetSharingWindow
{
public:
    static constexpr const char *kUnknownRequest = "unknown request";
    static constexpr const char *kCommandReceived = "command received";

    // live may be null (no live page then).
    QZShowWebPages(QZCueDocument &document, QZShowWebActions &actions, QZLiveController *live);
    ~QZShowWebPages() override;

    QString sharingWindowTitle() const override;
    bool respondsTo(Operation operation) const override { return operation != Operation::PUT; }
    bool hasMainPage() const override { return true; }
    bool addsSharingLinks() const override { return true; }

    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path) override;
    void writeSharingDataToFileHandleForGETRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                       const QZHTTPArgs &args) override;
    void writeSharingDataToFileHandleForPOSTRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                        const QZHTTPArgs *args) override;
    void addSharingLinksToStringNetsharingAddressWindowTitle(QString &page, const QString &address,
                                                             const QString &title) override;

    QString baseHrefForNetSharingAddress(const QString &address) const;
    static QString imageTagWithHref(const QString &base);
    QString HTMLStringForNetAddress(const QString &address) const;
    QString HTMLRemoteString() const;
    QString HTMLRemoteHeader() const;
    // The channel display as JPEG bytes (empty when there is no picture).
    QByteArray webDisplayData() const;

private:
    void appendSharingLinks(QString &page, const QString &address) const;
    QString pageStart() const;
    QString filledTemplate(const QString &address) const;
    // What the remote page shows; the main page shows more.
    QStringList remotePageState(const QString &address) const;
    void writeMainPage(QZHTTPResponse &handle);
    void writeRemotePage(QZHTTPResponse &handle);

    QZCueDocument &m_doc;
    QZShowWebActions &m_actions;
    std::unique_ptr<QZLiveWebPages> m_livePages;
    // Built once per change of what they show, not per request.
    QZCachedPage m_mainPage;
    QZCachedPage m_remotePage;
};

} // namespace tessaline
