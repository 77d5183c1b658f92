/*
 * Compares before writing, so an unchanged refresh leaves the field alone.
 */
#include "ui/FieldText.h"

#include <QLineEdit>

namespace tessaline {

void setTextIfChanged(QLineEdit &field, const QString &text)
{
    if (field.text() != text)
        field.setText(text);
}

} // namespace tessaline
