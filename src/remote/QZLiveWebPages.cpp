/*
 * Serves the live page and the scenes page and carries out the commands their forms post. A GET
 * builds a list of the values behind the page and passes it, with a function that writes the HTML,
 * to that page's bytesForState(). A POST first runs its arguments against the live controller and
 * then answers through the same GET path, so the page is put together after the commands were
 * called. The button names written into the HTML are the argument names the POST handler looks
 * for, so both must change together.
 */
#include "remote/QZLiveWebPages.h"

#include "cues/QZCueList.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "document/QZLiveScene.h"
#include "document/QZLiveScenes.h"
#include "playback/QZLiveController.h"
#include "remote/QZHTTPResponse.h"
#include "remote/QZNetSharingController.h"

namespace tessaline {

namespace {

// The viewport line lets a phone lay the page out at its own width.
const char kHead[] = "<html><head><title>QZ HTTP</title>"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                     "<style type=\"text/css\">\ntd {font-family:\"Lucida Grande\", \"Helvetica\";\nfont-size:large }\n"
                     "INPUT {font-family:\"Lucida Grande\", \"Helvetica\";\nfont-size:medium }\n"
                     "INPUT.button {font-family:\"Lucida Grande\", \"Helvetica\";\nfont-size:xx-large;\nfont-weight:bold }\n"
                     "</style></head><body>";

QString esc(const QString &text)
{
    // Quotes are escaped as well as angle brackets, because the results also go into double-quoted
    // value attributes.
    return text.toHtmlEscaped();
}

} // namespace

QZLiveWebPages::QZLiveWebPages(QZCueDocument &document, QZLiveController &live, std::function<QString()> address,
                               BaseForAddress base, LinksWriter links)
    : m_doc(document)
    , m_live(live)
    , m_address(std::move(address))
    , m_base(std::move(base))
    , m_links(std::move(links))
{
}

// The form is left open: the caller adds its fields and the closing tag. The token field is added
// here so that the forms of both pages carry it.
QString QZLiveWebPages::htmlFormWithHref(const QString &url)
{
    return QStringLiteral("<form action=\"") + url + QStringLiteral("\" method=post>")
           + QZNetSharingController::commandTokenFormField();
}

// The buttons are named from 1, so the third scene posts "scene3"; the POST handler takes the 1
// off again. The rows must stand inside a form and table that the caller has opened.
QString QZLiveWebPages::sceneRows() const
{
    QString rows;
    const auto &scenes = m_doc.windowAttributes().scenes().scenes();
    for (qsizetype i = 0; i < scenes.size(); ++i)
        rows += QStringLiteral("<tr><td width=220 height=50><INPUT class=button type=submit value=\"%1\" name=scene%2 "
                               "style=\"width:200px\"></td></tr>")
                    .arg(esc(scenes[i]->label()))
                    .arg(i + 1);
    return rows;
}

QString QZLiveWebPages::HTMLStringForNetAddress(const QString &address) const
{
    // An empty address gives an empty form action, which browsers post to the page's own URL. The
    // Home link and the further links are then left out too.
    const QString target = address.isEmpty() ? QString() : m_base(address) + QStringLiteral("/live.html");
    QString page = QLatin1String(kHead);
    page += QStringLiteral("<table><tr><td align=right>Last:</td><td>") + esc(m_live.lastCueField());
    page += QStringLiteral("</td></tr>\n<tr><td align=right>Current:</td><td>") + esc(m_live.runningCueField());
    // Next has a form of its own, so entering a number posts "next" without any button. The
    // buttons below are in a second form, which does not send the field.
    page += QStringLiteral("</td></tr>\n<tr><td align=right>Next:</td><td>") + htmlFormWithHref(target);
    page += QStringLiteral("<INPUT type=\"text\" name=\"next\" size=6 value=\"") + esc(m_live.goCueField());
    page += QStringLiteral("\"</input></form></td></tr></table><BR>");
    page += htmlFormWithHref(target);
    page += QStringLiteral(
        "<table><tr><td width=120 height=50><INPUT class=button type=submit value=\"Back\" name=back "
        "style=\"width:100px\"></td>"
        "<td width=120 height=50><INPUT class=button type=submit value=\"Stop\" name=stop style=\"width:100px\"></td></tr>"
        "<tr><td width=120 height=50><INPUT class=button type=submit value=\" Go \" name=go style=\"width:100px\"></td>"
        "<td width=120 height=50><INPUT class=button type=submit value=\"Hold\" name=hold style=\"width:100px\"></td></tr>"
        "<tr><td height=50 colspan=2><HR></td></tr>");
    page += sceneRows();
    page += QStringLiteral("</tr></table></form><BR>\n");
    if (!address.isEmpty()) {
        page += QStringLiteral("<a href=\"http://") + address + QStringLiteral("/\">Home</a>");
        // The links are added while the body is still open, before the closing tags.
        m_links(page, address);
    }
    page += QStringLiteral("</body></html>");
    return page;
}

QString QZLiveWebPages::HTMLScenesForNetAddress(const QString &address) const
{
    const QString target = address.isEmpty() ? QString() : m_base(address) + QStringLiteral("/scenes.html");
    QString page = QLatin1String(kHead);
    page += htmlFormWithHref(target) + QLatin1Char('\n');
    page += QStringLiteral("<table>") + sceneRows() + QStringLiteral("</tr></table></form><BR>\n</body></html>");
    return page;
}

// This list is what bytesForState() is given to tell one state of a page from another. A value
// newly shown in the scene rows or links belongs in it too, or a change to that value would not
// show up in the state.
QStringList QZLiveWebPages::scenesState(const QString &address) const
{
    // The base holds the show's name, which the links show.
    QStringList state{address, address.isEmpty() ? QString() : m_base(address)};
    for (const auto &scene : m_doc.windowAttributes().scenes().scenes())
        state << scene->label();
    return state;
}

void QZLiveWebPages::writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path)
{
    // The address is fetched once, so the state and the HTML written for it use the same one.
    const QString address = m_address();
    if (path.endsWith(QLatin1String("live.html"))) {
        // The live page also shows the three cue fields, so they join its state; the scenes page
        // does without them. A path with another ending gets the scenes page.
        const QStringList state = scenesState(address)
                                  << m_live.lastCueField() << m_live.runningCueField() << m_live.goCueField();
        handle.setHTMLData(m_livePage.bytesForState(state, [&] { return HTMLStringForNetAddress(address); }));
    } else {
        handle.setHTMLData(
            m_scenesPage.bytesForState(scenesState(address), [&] { return HTMLScenesForNetAddress(address); }));
    }
}

// Null args run no command and just return the page. The map is sorted by key, so commands run in
// that order and not as sent: with both "go" and "back" given, Back runs first.
void QZLiveWebPages::writeSharingDataToFileHandleForPOSTRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                                    const QZHTTPArgs *args)
{
    if (args && m_doc.questions().open()) {
        // Only Hold and Stop act while a question of the show is open.
        bool refused = false;
        for (auto it = args->cbegin(); it != args->cend(); ++it) {
            // Hold and Stop take effect even when the same request also holds a refused command. A
            // lone "next" is neither applied nor refused, and the page is returned as usual.
            if (it.key() == QLatin1String("hold"))
                m_live.hold();
            else if (it.key() == QLatin1String("stop"))
                m_live.stop();
            else if (it.key() == QLatin1String("go") || it.key() == QLatin1String("back")
                     || it.key().startsWith(QLatin1String("scene")))
                refused = true;
        }
        if (refused) {
            // The order matters: setText() sets the HTML type, which the next line replaces with
            // plain text.
            handle.setText(400, QLatin1String(QZOperatorQuestions::kOpenMessage));
            handle.setContentType("text/plain; charset=UTF-8");
            return;
        }
    } else if (args) {
        // A Next number sent with GO is what that GO runs.
        if (const auto next = args->constFind(QStringLiteral("next")); next != args->cend() && next.value() != m_live.goCueField())
            m_live.setGoCueFieldText(next.value());
        // Next was applied before this loop because "go" sorts ahead of "next"; handled in the
        // loop, the number would come too late for that GO.
        for (auto it = args->cbegin(); it != args->cend(); ++it) {
            const QString &name = it.key();
            if (name == QLatin1String("go")) {
                m_live.nonQuickGo();
            } else if (name == QLatin1String("back")) {
                m_live.back();
            } else if (name == QLatin1String("hold")) {
                m_live.hold();
            } else if (name == QLatin1String("stop")) {
                m_live.stop();
            } else if (name.startsWith(QLatin1String("scene"))) {
                bool ok = false;
                // "scene3" gives index 2. A name without a valid number after "scene" leaves ok
                // false, so no scene is looked up.
                const qsizetype index = name.mid(5).toLongLong(&ok) - 1;
                const auto scene = ok ? m_doc.windowAttributes().scenes().sceneAtIndex(index) : nullptr;
                const auto &list = m_doc.cues();
                // A scene may name a cue that the list does not hold; the button then does
                // nothing. The list itself may be null and is tested first.
                if (scene && list && list->existingCueForNumberString(scene->cueString()))
                    m_live.goToCueNamed(scene->cueString());
            }
        }
    }
    // The path picks the page again, so a form posted from the live page gets the live page back.
    writeSharingDataToFileHandleForGETRequest(handle, path);
}

} // namespace tessaline
