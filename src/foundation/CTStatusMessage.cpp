/*
 * Stores the text and the level unchanged, flag bits included.
 */
#include "foundation/CTStatusMessage.h"

namespace tessaline {

CTStatusMessage::CTStatusMessage(const QString &message, quint64 level)
    : m_status(message)
    , m_level(level)
{
}

} // namespace tessaline
