#pragma once

namespace tessaline {

// What a list shown in an inspector tab (cue list, groups, subs) offers to
// the Edit menu while its tab is selected. Implemented by the list's own
// controller. Main thread.
class QZInspectorListTab
{
public:
    virtual ~QZInspectorListTab() = default;
    virtual bool canCutCopy() const = 0;
    // Whether a paste would go into this list now.
    virtual bool canPaste() const = 0;
    virtual void deleteCue() = 0;
    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void exportChannelData() = 0;
};

} // namespace tessaline
