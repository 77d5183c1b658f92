#pragma once

#include "platform/CTError.h"

#include <QString>

// The application's plain error alert, for code that has nothing better to
// tell the user than an error. Main thread only.
namespace tessaline {

// Title of the error alert.
inline constexpr char ErrorEncounterText[] = "An error was encountered.";
inline constexpr char DetailsButtonTitle[] = "Details...";
inline constexpr char OkButtonTitle[] = "OK";

// The error's description goes to the log; the alert shows the message, or
// the error's failure reason when the message is null. "Details..." (offered
// only with an error) sends the description to the messages window.
void showBasicErrorAlertMessage(const CTError *error, const QString &message);

} // namespace tessaline
