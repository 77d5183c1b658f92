#pragma once

#include "platform/Pasteboard.h"

namespace tessaline {

// The general pasteboard over the system clipboard, so cues and levels copied
// here paste into another Tessaline (or its text into an editor) and back.
// Needs a QGuiApplication; the clipboard owns what is put on it.
// Threads: main thread only.
class ClipboardPasteboard : public Pasteboard
{
public:
    const QMimeData *mimeData() const override;
    void setMimeData(std::unique_ptr<QMimeData> data) override;
};

} // namespace tessaline
