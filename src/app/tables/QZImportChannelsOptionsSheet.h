#pragma once

#include "app/tables/OptionSheet.h"

#include <optional>

namespace tessaline {

// What a channel import takes (groups, uses, colours, the patch from a base
// address, new groups and subs). Flags: 1 the import's own page, 2 the
// minimum offset shown, 4 the add-to-patch box shown, whose state is stored
// only when OK is pressed. The base address and minimum offset start at "1"
// and "0" when never set; they are enabled only while the patch is imported. Main thread.
class QZImportChannelsOptionsSheet : public OptionSheet
{
public:
    explicit QZImportChannelsOptionsSheet(qint64 flags);

    QList<Control> controls() const override;
    bool isShown(const QString &key) const override;
    bool isEnabled(const QString &key) const override;
    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void finish(int returnCode) override;

private:
    qint64 m_flags;
    std::optional<bool> m_addToPatch;
};

} // namespace tessaline
