#pragma once

#include "remote/QZHTTPForms.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tessaline {

// One parsed request: its method, path (percent escapes removed once), the
// query's arguments when the query holds "=", the form's arguments of a POST
// and the body.
// Plain value; any thread.
struct QZHTTPRequest
{
    QByteArray method;
    QByteArray target;
    QString path;
    QByteArray query;
    // Set for a GET or POST whose query holds "=".
    std::optional<QZHTTPArgs> queryArgs;
    // A POST's form (URL-encoded or multipart); none for other bodies.
    std::optional<QZHTTPArgs> formArgs;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;

    // The first header of the name (lower case); empty when absent.
    QByteArray header(QByteArrayView name) const;
};

} // namespace tessaline
