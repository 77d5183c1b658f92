/*
 * Answers web requests for one show: builds its main and remote pages, sends the display picture,
 * and takes console commands and button presses. A GET picks the page by the end of its path, and
 * the live pages and those of other windows are passed on to their owners. Commands from GET and
 * POST go through the same text check before the show's actions run them, and a refusal comes back
 * as the reason. Pages are assembled from two resource files, reread when they change on disk,
 * plus the show's current values. The file caches are unlocked statics, so this runs on the main
 * thread.
 */
#include "remote/QZShowWebPages.h"

#include "cues/QZCue.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZApplicationSupport.h"
#include "remote/QZHTTPResponse.h"
#include "remote/QZLiveWebPages.h"
#include "remote/QZNetSharingController.h"
#include "remote/QZShowWebActions.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageWriter>
#include <QRegularExpression>

#include <sys/stat.h>

namespace tessaline {

namespace {

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// An application resource as UTF-8 text, read again whenever the file has
// changed (so an edited template shows at the next request); empty when it
// cannot be read (logged once, not once per request).
QString resourceText(const QString &name)
{
    struct Kept
    {
        QString path;
        bool found = false;
        timespec modified{};
        off_t size = -1;
        QString text;
    };
    // One entry per resource name, holding the text with the file details it was read under. A new
    // entry has an empty path, so it cannot match and the first request goes on to read the file.
    static QHash<QString, Kept> kept; // main thread only
    const QString path = QZApplicationSupport::appSupportPath() + u'/' + name;
    struct stat info{};
    const bool found = ::stat(QFile::encodeName(path).constData(), &info) == 0;
    Kept &resource = kept[name];
    // The kept text stands while path, existence, modification time and size are unchanged. For a
    // missing file the time and size are not compared, so repeated requests get the kept empty
    // text without another attempt to open it.
    if (resource.path == path && resource.found == found
        && (!found
            || (resource.modified.tv_sec == info.st_mtim.tv_sec && resource.modified.tv_nsec == info.st_mtim.tv_nsec
                && resource.size == info.st_size)))
        return resource.text;
    // The details come from before the read. If the file is changed between the two, the next
    // request sees a different time or size and reads again.
    resource = {path, found, info.st_mtim, info.st_size, QString()};
    QFile file(path);
    if (!found || !file.open(QIODevice::ReadOnly)) {
        static QStringList reported; // main thread only
        if (!reported.contains(name)) {
            reported << name;
            CTLog::log(QStringLiteral("HTTP sharing: the resource %1 cannot be read").arg(name));
        }
        return {};
    }
    resource.text = QString::fromUtf8(file.readAll());
    return resource.text;
}

const char kHeaderResource[] = "remote_header.html";
// In the header, what follows this line is shown at the top of the body.
const char kHeaderBodyMarker[] = "<!-- body -->";
const char kTemplateResource[] = "remote_template.html";

bool endsWith(const QString &path, const char *end)
{
    return path.endsWith(QLatin1String(end));
}

// The pages a command may be sent to by GET: the show's own path, its main
// page and its remote page (whose buttons send them).
bool acceptsCommandBy(const QString &path, const QString &title)
{
    // The title is compared unencoded, so the path must arrive decoded. For a show titled Act1,
    // "/Act1", "/Act1/" and "/Act1/window.html" are accepted and "/Act1/cues.html" is not. The
    // slash added to the prefix keeps "/Act12/window.html" from passing as a page of Act1.
    const QString show = u'/' + title;
    if (path == show || path == show + u'/')
        return true;
    if (!path.startsWith(show + u'/'))
        return false;
    const QString page = path.mid(show.size() + 1);
    return page == QLatin1String("window.html") || page == QLatin1String("remote.jshtml");
}

// Why a command as the form decoded it is none the show can take: empty
// (or undecodable), or still holding an escape after the one decoding a
// browser's form needs, which a value encoded twice leaves ("1%4050").
QString sentCommandProblem(const QString &text)
{
    // A percent sign counts as an escape when two hex digits follow it: "1%4050" is caught at
    // "%40", while "50%" passes.
    static const QRegularExpression escape(QStringLiteral("%[0-9A-Fa-f]{2}"));
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    if (text.trimmed().isEmpty())
        return QStringLiteral("No command: the field was empty or could not be read as sent.");
    // Refused without quoting it: a line break or a NUL is never sent back.
    if (text.contains(control))
        return QStringLiteral("A command is one line of console commands: this one held a line break or another "
                              "control character.");
    // Comes after the control character test, so the text quoted here holds none. Both values go
    // into a single arg call, which fills the markers in one pass; a percent sequence inside the
    // quoted text is therefore not taken for a marker. The quote stops at 80 characters.
    if (const QRegularExpressionMatch m = escape.match(text); m.hasMatch())
        return QStringLiteral("\"%1\" still holds the escape \"%2\": the command was encoded twice.")
            .arg(text.left(80), m.captured());
    return {};
}

void answerUnknown(QZHTTPResponse &handle)
{
    handle.setText(404, QString::fromLatin1(QZShowWebPages::kUnknownRequest));
}

} // namespace

QZShowWebPages::QZShowWebPages(QZCueDocument &document, QZShowWebActions &actions, QZLiveController *live)
    : m_doc(document)
    , m_actions(actions)
{
    // Without a live controller there are no live pages, and requests for them are answered as
    // unknown. The callbacks ask for the address and base link when called, so a later change of
    // address or title is picked up.
    if (live)
        m_livePages = std::make_unique<QZLiveWebPages>(
            document, *live, [this] { return m_actions.netSharingAddress(); },
            [this](const QString &address) { return baseHrefForNetSharingAddress(address); },
            [this](QString &page, const QString &address) {
                addSharingLinksToStringNetsharingAddressWindowTitle(page, address, QString());
            });
}

QZShowWebPages::~QZShowWebPages() = default;

QString QZShowWebPages::sharingWindowTitle() const
{
    // Two open shows of one file name (from two folders) each have a path.
    return m_doc.distinctDisplayName();
}

// The result has no slash at its end; callers add one with the page name.
QString QZShowWebPages::baseHrefForNetSharingAddress(const QString &address) const
{
    return QStringLiteral("http://%1/%2").arg(address, urlEncodeAlphanumeric(sharingWindowTitle()));
}

// The title argument is ignored, because the links take the show's own title through
// baseHrefForNetSharingAddress. The live pages' callback can therefore pass an empty one.
void QZShowWebPages::addSharingLinksToStringNetsharingAddressWindowTitle(QString &page, const QString &address,
                                                                         const QString &)
{
    appendSharingLinks(page, address);
}

void QZShowWebPages::appendSharingLinks(QString &page, const QString &address) const
{
    const QString base = baseHrefForNetSharingAddress(address);
    // The plain space lets the row wrap on a phone instead of running off it.
    const QString gap = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp; ");
    const char *const links[][2] = {{"window.html", "Main"}, {"live.html", "Live"},     {"scenes.html", "Scenes"},
                                    {"cues.html", "Cues"},   {"groups.html", "Groups"}, {"subs.html", "Subs"},
                                    {"patch.html", "Patch"}, {"remote.jshtml", "Remote"}};
    for (const auto &[file, title] : links)
        page += gap + QStringLiteral("<a href=\"%1/%2\">%3</a>").arg(base, QLatin1String(file), QLatin1String(title));
}

// The script reloads the picture every 5000 ms. The time added after the question mark makes each
// address new, so the browser fetches the picture instead of showing a cached one. The script
// stands before the image but looks it up by id when the timer fires, so the two ids must stay the
// same.
QString QZShowWebPages::imageTagWithHref(const QString &base)
{
    const QString href = base + QStringLiteral("/image.jpg");
    const QString script = QStringLiteral("<script>\n   setInterval( function () { "
                                          "document.getElementById('main_display').src='%1?'+ new Date().getTime(); "
                                          "} ,5000);\n</script>")
                               .arg(href);
    return QStringLiteral("\n%1\n<img src=\"%2\" id=\"main_display\" />").arg(script, href);
}

QString QZShowWebPages::HTMLRemoteHeader() const
{
    // This is a copy, so filling in the command leaves the kept resource text with its placeholder
    // for the next request.
    QString header = resourceText(QLatin1String(kHeaderResource));
    // The placeholder's spelling has to match the resource file. The command is typed text, so it
    // is escaped before it enters the markup.
    return header.replace(QLatin1String("__lastComandString__"), esc(m_doc.lastCommand()));
}

// Fills the template's placeholders for the server address, the main page's address and the
// command token. An unreadable template gives an empty text, and the pages are then built without
// that section.
QString QZShowWebPages::filledTemplate(const QString &address) const
{
    QString page = resourceText(QLatin1String(kTemplateResource));
    page.replace(QLatin1String("__homeurl__"), QStringLiteral("http://") + address);
    page.replace(QLatin1String("__file__"), baseHrefForNetSharingAddress(address) + QStringLiteral("/window.html"));
    page.replace(QLatin1String("__token__"), QZNetSharingController::commandToken());
    return page;
}

// Leaves the body open: the caller adds the content and the closing tags.
QString QZShowWebPages::pageStart() const
{
    // What the header holds for the page's head (viewport, style) goes there;
    // what it shows (the last command) opens the body, as markup requires.
    const QString header = HTMLRemoteHeader();
    // With the marker at position 200, the head gets the first 200 characters and the body starts
    // at 213, after the marker's 13. Without a marker the whole header goes into the head and
    // nothing is shown from it.
    const qsizetype split = header.indexOf(QLatin1String(kHeaderBodyMarker));
    const QString head = split < 0 ? header : header.left(split);
    const QString shown = split < 0 ? QString() : header.mid(split + QLatin1String(kHeaderBodyMarker).size());
    return QStringLiteral("<html>\n<head>\n<title>") + esc(sharingWindowTitle()) + QStringLiteral("</title>\n") + head
           + QStringLiteral("\n</head>\n<body>\n") + shown;
}

// Builds the main page from the top down: a form with the mode and parameter buttons, the picture
// and the current cue's row, then the template and the links. Each submit button posts its name as
// a field, and the POST handler looks those names up in its own list, so a button added here needs
// an entry there too.
QString QZShowWebPages::HTMLStringForNetAddress(const QString &address) const
{
    const QString base = baseHrefForNetSharingAddress(address);
    QString page = pageStart();
    page += QStringLiteral("<form action=\"%1/window.html\" method=post>").arg(base)
            + QZNetSharingController::commandTokenFormField() + QLatin1Char('\n');
    page += QStringLiteral("<table><tr><td> </td><td width=100><INPUT type=submit value=\"Cue\" name=cue></td>"
                           "<td width=100><INPUT type=submit value=\"Group\" name=group></td>"
                           "<td width=100><INPUT type=submit value=\"Sub\" name=sub></td>"
                           "<td width=100><INPUT type=submit value=\"Live\" name=live></td></tr>"
                           "<tr><td colspan=6><hr></td></tr>\n<tr>");
    const char *const parameters[][2] = {{"Intensity", "intensity"}, {"Frame", "frame"}, {"Pan", "pan"},
                                         {"Tilt", "tilt"},           {"Iris", "iris"},   {"Beam", "beam"}};
    for (const auto &p : parameters)
        page += QStringLiteral("<td width=100><INPUT type=submit value=\"%1\" name=%2></td>")
                    .arg(QLatin1String(p[0]), QLatin1String(p[1]));
    page += QStringLiteral("</tr></table>");
    page += imageTagWithHref(base);
    // There may be no current cue; its number and times are then left blank.
    const auto cue = m_doc.currentCueForMode(m_doc.masterDisplayMode());
    page += QStringLiteral("<BR><table><tr><td width=100>") + esc(m_actions.cueLabel());
    page += QStringLiteral(" <b>%1</b></td>").arg(esc(cue ? cue->numberString() : QString()));
    page += QStringLiteral("<td width=100>Up: <b>%1</b></td>").arg(esc(cue ? cue->upString() : QString()));
    page += QStringLiteral("<td width=100>Down: <b>%1</b></td>").arg(esc(cue ? cue->downString() : QString()));
    // The prev and next buttons are left out in live mode, which is why the live flag is part of
    // the state in writeMainPage.
    if (!m_doc.liveMode())
        page += QStringLiteral("<td width=100><INPUT type=submit value=\"prev\" name=prev></td>"
                               "<td width=100><INPUT type=submit value=\"next\" name=next></td>");
    // The form ends here, so fields that come with the template are not sent by the buttons above.
    page += QStringLiteral("</tr></table></form><BR>\n");
    page += filledTemplate(address);
    appendSharingLinks(page, address);
    page += QStringLiteral("\n</body>\n</html>");
    return page;
}

// Shares its start, template and links with the main page, but has no button form, picture or cue
// row.
QString QZShowWebPages::HTMLRemoteString() const
{
    const QString address = m_actions.netSharingAddress();
    QString page = pageStart() + filledTemplate(address);
    appendSharingLinks(page, address);
    page += QStringLiteral("\n</body>\n</html>");
    return page;
}

// An empty result means there is no picture, either because the display has none or because
// encoding failed; the GET handler answers both as unknown.
QByteArray QZShowWebPages::webDisplayData() const
{
    const QImage image = m_actions.displayImage();
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(image)) {
        CTLog::log(QStringLiteral("HTTP sharing: the display picture cannot be written: %1").arg(writer.errorString()));
        return {};
    }
    return bytes;
}

// The values the remote page is built from, with both resource texts as read from disk, so an
// edited file changes the state as much as a new command does. The main page starts from the same
// list.
QStringList QZShowWebPages::remotePageState(const QString &address) const
{
    return {address, sharingWindowTitle(), m_doc.lastCommand(), resourceText(QLatin1String(kHeaderResource)),
            resourceText(QLatin1String(kTemplateResource))};
}

void QZShowWebPages::writeMainPage(QZHTTPResponse &handle)
{
    const QString address = m_actions.netSharingAddress();
    const auto cue = m_doc.currentCueForMode(m_doc.masterDisplayMode());
    // Adds the cue row's values and the live flag to the shared state. A show value newly
    // displayed by HTMLStringForNetAddress belongs in this list as well, so that state and page
    // stay in step.
    const QStringList state = remotePageState(address)
                              << m_actions.cueLabel() << (cue ? cue->numberString() : QString())
                              << (cue ? cue->upString() : QString()) << (cue ? cue->downString() : QString())
                              << (m_doc.liveMode() ? QStringLiteral("live") : QString());
    handle.setHTMLData(m_mainPage.bytesForState(state, [&] { return HTMLStringForNetAddress(address); }));
}

void QZShowWebPages::writeRemotePage(QZHTTPResponse &handle)
{
    const QString address = m_actions.netSharingAddress();
    handle.setHTMLData(m_remotePage.bytesForState(remotePageState(address), [&] { return HTMLRemoteString(); }));
}

void QZShowWebPages::writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path)
{
    // These tests look at the end of the path, so the show's name in front plays no part here.
    if (endsWith(path, "window.html")) {
        writeMainPage(handle);
    } else if (endsWith(path, ".jshtml")) {
        writeRemotePage(handle);
    } else if (endsWith(path, "live.html") || endsWith(path, "scenes.html")) {
        // The live pages exist when the constructor was given a live controller.
        if (m_livePages)
            m_livePages->writeSharingDataToFileHandleForGETRequest(handle, path);
        else
            answerUnknown(handle);
    } else if (endsWith(path, "image.jpg")) {
        const QByteArray jpeg = webDisplayData();
        if (jpeg.isEmpty()) {
            answerUnknown(handle);
            return;
        }
        handle.setStatus(200);
        handle.setContentType(QZHTTPResponse::kJPEGContentType);
        // The display changes while the address stays the same, so a stored copy would soon be out
        // of date.
        handle.addHeader("Cache-control", "no-store, no-cache");
        handle.writeData(jpeg);
    } else {
        // The whole last part of the path is compared here, not just its ending: "/Act1/cues.html"
        // gives "cues.html". With no slash lastIndexOf returns -1, and the full path is taken.
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString page = path.mid(slash + 1);
        static const char *const others[] = {"cues.html", "cues.pdf", "groups.html", "subs.html", "patch.html"};
        for (const char *other : others) {
            if (page == QLatin1String(other)) {
                if (QZNetSharingDelegate *owner = m_actions.pageOwner(page))
                    owner->writeSharingDataToFileHandleForGETRequest(handle, path);
                break;
            }
        }
        // Covers a page that is not in the list, one without an owner, and an owner that left the
        // request unanswered.
        if (!handle.isAnswered())
            answerUnknown(handle);
    }
}

// Runs the command in the "cmdline" field. A missing field or a path that takes no commands is
// answered as unknown before anything runs.
void QZShowWebPages::writeSharingDataToFileHandleForGETRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                                   const QZHTTPArgs &args)
{
    const auto command = args.constFind(QStringLiteral("cmdline"));
    if (command == args.cend() || !acceptsCommandBy(path, sharingWindowTitle())) {
        answerUnknown(handle);
        return;
    }
    // The show sees the command only when the text check finds no problem; from then on the
    // variable holds the show's own reason, empty if the command ran.
    QString refused = sentCommandProblem(*command);
    if (refused.isEmpty())
        refused = m_actions.interpretExternalCommandString(*command);
    // This test comes first, so with d=1 the main page is the answer whatever became of the
    // command. Otherwise the answer is 400 with the reason, or 200.
    if (args.value(QStringLiteral("d")) == QLatin1String("1"))
        writeMainPage(handle);
    else if (!refused.isEmpty()) {
        // Plain text: the reason may quote what was typed, and the remote
        // page shows the answer as text.
        handle.setText(400, refused);
        handle.setContentType("text/plain; charset=UTF-8");
    }
    else
        handle.setText(200, QString::fromLatin1(kCommandReceived));
}

void QZShowWebPages::writeSharingDataToFileHandleForPOSTRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                                    const QZHTTPArgs *args)
{
    // These pages handle their own forms, so the fields are passed on untouched, as a pointer that
    // may be null.
    if (endsWith(path, "live.html") || endsWith(path, "scenes.html")) {
        if (m_livePages)
            m_livePages->writeSharingDataToFileHandleForPOSTRequestArgs(handle, path, args);
        else
            answerUnknown(handle);
        return;
    }
    // The field names of the main page's submit buttons, passed unchanged to performPageButton.
    static const char *const buttons[] = {"prev", "next",      "cue",   "group", "sub",  "live",
                                          "intensity", "frame", "pan", "tilt",  "iris", "beam"};
    // A command the show did not take is answered with the reason, as a
    // GET's is: a form never sets nothing without a word.
    const auto command = [&](const QString &text) {
        // Returns true when the command ran. On false the refusal is already written, so the
        // caller has to return without writing a page.
        QString refused = sentCommandProblem(text);
        if (refused.isEmpty())
            refused = m_actions.interpretExternalCommandString(text);
        if (refused.isEmpty())
            return true;
        handle.setText(400, refused);
        handle.setContentType("text/plain; charset=UTF-8");
        return false;
    };
    // A POST without fields changes nothing and simply gets the main page.
    if (args) {
        for (auto it = args->cbegin(); it != args->cend(); ++it) {
            const QString &key = it.key();
            if (key == QLatin1String("docmd")) {
                // Here "docmd" only says that the command was submitted; its text is in "cmd". If
                // "cmd" is absent, nothing runs and the loop goes on.
                if (args->contains(QStringLiteral("cmd")) && !command(args->value(QStringLiteral("cmd"))))
                    return;
            } else if (key == QLatin1String("rmtcmd")) {
                if (!command(it.value()))
                    return;
                // A command sent from the remote page returns there, and fields after it are not
                // looked at. From other paths the loop continues and ends with the main page.
                if (endsWith(path, "jshtml")) {
                    writeRemotePage(handle);
                    return;
                }
            } else {
                // A field that matches no button is skipped without an error.
                for (const char *button : buttons) {
                    if (key != QLatin1String(button))
                        continue;
                    // The cue and mode the show's commands edit wait for the answer too.
                    if (m_doc.questions().open()) {
                        // The press is refused before it acts, but fields handled earlier in the
                        // loop have already taken effect.
                        handle.setText(400, QLatin1String(QZOperatorQuestions::kOpenMessage));
                        handle.setContentType("text/plain; charset=UTF-8");
                        return;
                    }
                    m_actions.performPageButton(key);
                }
            }
        }
    }
    // Written after the loop, so the page shows the cue and mode as the buttons and commands left
    // them.
    writeMainPage(handle);
}

} // namespace tessaline
