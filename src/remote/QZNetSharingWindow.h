#pragma once

#include "remote/QZNetSharingDelegate.h"

#include <QString>

namespace tessaline {

// A window that serves pages: the router hands it the requests whose path
// begins with its title, and lists it on the gateway page.
// Main thread.
class QZNetSharingWindow : public QZNetSharingDelegate
{
public:
    virtual QString sharingWindowTitle() const = 0;
    // Whether it has a main page ("window.html"), a PDF ("image.pdf") and a
    // row of links of its own for the gateway page.
    virtual bool hasMainPage() const { return false; }
    virtual bool hasPDF() const { return false; }
    virtual bool addsSharingLinks() const { return false; }
    virtual void addSharingLinksToStringNetsharingAddressWindowTitle(QString &, const QString &, const QString &) {}
};

} // namespace tessaline
