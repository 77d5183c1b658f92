#include "app/TessalineAppDelegate.h"

#include "platform/CTUserDefaults.h"

namespace tessaline {

std::atomic<int> TessalineAppDelegate::s_openDocuments{0};

bool TessalineAppDelegate::shouldRestoreLiveLevelsFromXML()
{
    return s_openDocuments.load() == 0 &&
           CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("restore_live_output"));
}

void TessalineAppDelegate::documentDidOpen()
{
    ++s_openDocuments;
}

void TessalineAppDelegate::documentDidClose()
{
    // Never below zero, whatever order shows close in.
    int open = s_openDocuments.load();
    while (open > 0 && !s_openDocuments.compare_exchange_weak(open, open - 1)) {
    }
}

int TessalineAppDelegate::numberOfOpenDocuments()
{
    return s_openDocuments.load();
}

} // namespace tessaline
