#pragma once

#include "app/tables/OptionSheet.h"

namespace tessaline {

// What merging another show takes: its show information, cues, groups and
// subs, channel translation, and an optional channel range. Main thread.
class QZMergeCuesOptionsSheet : public OptionSheet
{
public:
    QList<Control> controls() const override;
};

} // namespace tessaline
