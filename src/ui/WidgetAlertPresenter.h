#pragma once

#include "foundation/AlertPresenter.h"

namespace tessaline {

// Alerts as modal message boxes, for runs with windows. Main thread.
class WidgetAlertPresenter : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override;
};

} // namespace tessaline
