#include "app/TessalineAppDelegate.h"

#include "cues/QZDocumentSession.h"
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

namespace {

// The delegate's answers, as the shows ask for them.
class DelegateDocumentSession final : public QZDocumentSession
{
public:
    bool shouldRestoreLiveLevelsFromXML() const override
    {
        return TessalineAppDelegate::shouldRestoreLiveLevelsFromXML();
    }
    void documentDidOpen() override { TessalineAppDelegate::documentDidOpen(); }
    void documentDidClose() override { TessalineAppDelegate::documentDidClose(); }
};

} // namespace

void TessalineAppDelegate::installDocumentSession()
{
    static DelegateDocumentSession session;
    QZDocumentSession::install(&session);
}

} // namespace tessaline
