#include "platform/ClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tessaline {

const QMimeData *ClipboardPasteboard::mimeData() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // An empty clipboard still answers an object: report it as empty.
    return data && !data->formats().isEmpty() ? data : nullptr;
}

void ClipboardPasteboard::setMimeData(std::unique_ptr<QMimeData> data)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (data)
        clipboard->setMimeData(data.release()); // the clipboard takes ownership
    else
        clipboard->clear();
}

} // namespace tessaline
