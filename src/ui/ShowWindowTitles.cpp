/*
 * Keeps window titles in step with a show by storing each window's kind as a dynamic property on
 * the window itself, so no list of windows has to be kept. name() stores the kind and sets the
 * first title; retitle() later builds the titles again from the stored kinds.
 */
#include "ui/ShowWindowTitles.h"

#include "document/QZCueDocument.h"

#include <QVariant>
#include <QWidget>

namespace tessaline::ShowWindowTitles {

namespace {

constexpr const char *kKindProperty = "tessalineShowWindowKind";

void retitleOne(QWidget &window, const QZCueDocument &document)
{
    // A window that was not named yields an invalid QVariant and keeps its title.
    const QVariant kind = window.property(kKindProperty);
    if (kind.isValid())
        window.setWindowTitle(titleFor(document, kind.toString()));
}

} // namespace

QString titleFor(const QZCueDocument &document, const QString &kind)
{
    return document.nameForAuxWindowTitle() + QStringLiteral(" - ") + kind;
}

void name(QWidget &window, const QZCueDocument &document, const QString &kind)
{
    window.setProperty(kKindProperty, kind);
    retitleOne(window, document);
}

void retitle(QWidget &root, const QZCueDocument &document)
{
    retitleOne(root, document);
    for (QWidget *child : root.findChildren<QWidget *>())
        if (child->isWindow())
            retitleOne(*child, document);
}

} // namespace tessaline::ShowWindowTitles
