/*
 * Decides which commands pass while a question is open, and counts a question as open around its
 * alert.
 */
#include "document/QZOperatorQuestions.h"

#include <QStringList>

namespace tessaline {

bool QZOperatorQuestions::allowedWhileOpen(const QString &command)
{
    // Every piece must pass: "HOLD; STOP" is allowed, "HOLD;GO" is not, and neither is empty text.
    const QStringList pieces = command.split(u';', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return false;
    for (const QString &piece : pieces) {
        const QString word = piece.trimmed();
        if (word != QLatin1String("HOLD") && word != QLatin1String("STOP") && word != QLatin1String("PANIC"))
            return false;
    }
    return true;
}

int QZOperatorQuestions::ask(AlertRequest request)
{
    if (!request.owner)
        request.owner = m_owner;
    const Asking asking(*this);
    return AlertPresenter::current()->runModal(request);
}

} // namespace tessaline
