#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tessaline {

class QZCueDocument;
class QZHTTPResponse;

// Texts shared by the table exports and the tables' web pages.

// One CSV field: quoted when it holds the delimiter, a quote, a carriage
// return or a line feed, with inner quotes doubled (RFC 4180).
QString csvField(const QString &field, const QString &delimiter = QStringLiteral(","));
// Fields joined by the delimiter and ended by a line feed.
QString csvLine(const QStringList &fields, const QString &delimiter = QStringLiteral(","));
// A show's text for a page: escaped, with its line ends as "<BR>".
QString htmlText(const QString &plain);
// "<html><head>", the style block and the show, venue and designer heading.
QString sharingPageHead(const QZCueDocument &document);
// The "Home" link (and the document's sharing links) that ends a page served
// at an address; nothing without an address.
QString sharingPageLinks(const QString &address);
// Writes UTF-8 text atomically; false when the file could not be written.
bool writeUTF8File(const QString &path, const QString &text);
// Answers ".html" with the page, ".pdf" (when pdf is given) with the PDF;
// other paths are left unanswered.
void answerTablePageRequest(QZHTTPResponse &handle, const QString &path, const std::function<QString()> &html,
                            const std::function<QByteArray()> &pdf = {});

} // namespace tessaline
