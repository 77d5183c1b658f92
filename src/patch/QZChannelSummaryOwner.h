#pragma once

#include <QString>

#include <memory>

namespace tessaline {

class QZChannelPart;

// What a channel summary table's rows ask of the object that shows them (the
// channel setup sheet): short names for the "use" column and patching a part
// from an edited "patch" cell. Implemented by the windows; never owned by a row.
class QZChannelSummaryOwner
{
public:
    virtual ~QZChannelSummaryOwner() = default;
    // A null text when the subindex has no short name.
    virtual QString abbreviationForSubindex(qint64 subindex) const = 0;
    virtual void patchToPart(const QString &value, const std::shared_ptr<QZChannelPart> &part) = 0;
};

} // namespace tessaline
