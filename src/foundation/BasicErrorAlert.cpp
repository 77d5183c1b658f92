/*
 * Logs the error's description first, then shows a warning alert through whichever presenter is
 * installed and acts on the index it returns.
 */
#include "foundation/BasicErrorAlert.h"

#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"

namespace tessaline {

void showBasicErrorAlertMessage(const CTError *error, const QString &message)
{
    if (error != nullptr)
        CTLog::log(error->description());
    AlertRequest request;
    request.style = AlertRequest::Style::Warning;
    request.messageText = QString::fromUtf8(ErrorEncounterText);
    request.buttonTitles << QString::fromUtf8(OkButtonTitle);
    if (error != nullptr)
        request.buttonTitles << QString::fromUtf8(DetailsButtonTitle);
    // An empty message that is not null still counts as a message, so it hides the failure reason.
    if (!message.isNull())
        request.informativeText = message;
    else if (error != nullptr)
        request.informativeText = error->localizedFailureReason;
    const int pressed = AlertPresenter::current()->runModal(request);
    // Index 1 can only be the details button, which was added for an error.
    if (error != nullptr && pressed == 1)
        CTLog::alertUserToStatusLevel(error->description(), StatusLevelInformUserError);
}

} // namespace tessaline
