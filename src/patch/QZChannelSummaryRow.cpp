/*
 * Reads a cell's text from the part by key, and hands an edited "patch" cell to the owner instead
 * of changing the part itself.
 */
#include "patch/QZChannelSummaryRow.h"

#include "patch/QZChannelPart.h"
#include "patch/QZChannelSummaryOwner.h"

namespace tessaline {

QZChannelSummaryRow::QZChannelSummaryRow(std::shared_ptr<QZChannelPart> part, QZChannelSummaryOwner *owner)
    : m_part(std::move(part))
    , m_owner(owner)
{
}

std::shared_ptr<QZChannelSummaryRow> QZChannelSummaryRow::channelSummaryRowWithPartOwner(
    std::shared_ptr<QZChannelPart> part, QZChannelSummaryOwner *owner)
{
    return std::make_shared<QZChannelSummaryRow>(std::move(part), owner);
}

QString QZChannelSummaryRow::infoForKey(const QString &key) const
{
    if (!m_part)
        return QString();
    QZChannelPart::AbbreviationProvider provider;
    // The function captures the bare owner pointer, so the owner must outlive its use. Without an
    // owner the part receives an empty provider.
    if (m_owner)
        provider = [owner = m_owner](qint64 subindex) { return owner->abbreviationForSubindex(subindex); };
    return m_part->infoForKeyProvider(key, provider);
}

void QZChannelSummaryRow::setInfoForKey(const QString &value, const QString &key)
{
    if (key == QLatin1String("patch") && m_owner && m_part)
        m_owner->patchToPart(value, m_part);
}

} // namespace tessaline
