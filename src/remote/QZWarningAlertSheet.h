#pragma once

#include "foundation/AlertPresenter.h"

#include <functional>

// The window side of a show's remote-answerable question: a sheet that shows
// the alert without blocking and reports the button chosen (1000 for the
// first, 1001 for the second). The windows install one per show.
// Main thread.
namespace tessaline {

class QZWarningAlertSheet
{
public:
    virtual ~QZWarningAlertSheet() = default;
    virtual void beginSheet(const AlertRequest &request, std::function<void(int returnCode)> completion) = 0;
    // Closes the sheet without calling its completion.
    virtual void endSheet() = 0;
    virtual bool isVisible() const = 0;
};

} // namespace tessaline
