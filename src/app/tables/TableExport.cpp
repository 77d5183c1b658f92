/*
 * Writes tables for use outside the program: delimited text, escaped HTML, the head and link of a
 * shared page, a UTF-8 file and the answer to a page request. The functions keep no state, and
 * csvLine() relies on csvField() for quoting as sharingPageHead() does on htmlText() for escaping.
 * The page head leaves the body open, so the caller must add the content and the closing tags.
 */
#include "app/tables/TableExport.h"

#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "remote/QZHTTPResponse.h"

#include <QSaveFile>

namespace tessaline {

QString csvField(const QString &field, const QString &delimiter)
{
    // An empty delimiter is ruled out first because Qt finds an empty string in every text, which
    // would quote each field. With "," the field a,b is quoted; with a tab it stays bare.
    const bool quote = (!delimiter.isEmpty() && field.contains(delimiter)) || field.contains(QLatin1Char('"'))
                       || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
    if (!quote)
        return field;
    QString quoted = field;
    // Inner quotes are doubled before the outer ones go on, or those would be doubled too.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvLine(const QStringList &fields, const QString &delimiter)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += delimiter;
        line += csvField(fields[i], delimiter);
    }
    return line + QLatin1Char('\n');
}

QString htmlText(const QString &plain)
{
    // Escaping comes first, as it would otherwise turn the added BR tags into visible text.
    // Replacing "\r\n" before a lone "\r" makes such a line end one break, not two.
    QString text = plain.toHtmlEscaped();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1Char('\n'), QLatin1String("<BR>"));
}

QString sharingPageHead(const QZCueDocument &document)
{
    const QZShowSettings &s = document.settings();
    QString page = QStringLiteral("<html><head><title>QZ HTTP</title><style type=\"text/css\">"
                                  "td { font-family: \"Lucida Grande\", \"Helvetica\"; font-size: small; }\n"
                                  "td.cue { font-family: \"Lucida Grande\", \"Helvetica\"; font-size: medium; }\n"
                                  "p.cue { font-family: \"Lucida Grande\", \"Helvetica\"; font-size: small; }\n"
                                  "</style></head><body>");
    page += QStringLiteral("<h3>") + htmlText(s.show()) + QStringLiteral("<BR>\n") + htmlText(s.venue())
            + QStringLiteral("<BR>\n") + htmlText(s.designer()) + QStringLiteral("</H3><BR>\n");
    return page;
}

QString sharingPageLinks(const QString &address)
{
    if (address.isEmpty())
        return QString();
    return QStringLiteral("<BR><a href=\"http://") + address.toHtmlEscaped() + QStringLiteral("/\">Home</a>");
}

bool writeUTF8File(const QString &path, const QString &text)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // leaves the old file as it was. commit() also reports earlier write errors, so write() needs
    // no check of its own.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

void answerTablePageRequest(QZHTTPResponse &handle, const QString &path, const std::function<QString()> &html,
                            const std::function<QByteArray()> &pdf)
{
    // The callbacks are run only for the kind asked for, so a page request never builds the PDF. A
    // path that fits neither, or a PDF path without a pdf callback, leaves the response untouched.
    if (path.endsWith(QLatin1String(".html"))) {
        handle.setHTML(html());
    } else if (pdf && path.endsWith(QLatin1String(".pdf"))) {
        handle.setStatus(200);
        handle.setContentType(QByteArrayLiteral("application/pdf"));
        handle.writeData(pdf());
    }
}

} // namespace tessaline
