#pragma once

#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tessaline {

class CTUndoManager;

// What the show's windows report when the show is written; the show document
// hands it out while its main window is open (nullptr otherwise: the stored
// values are written then). Main thread.
class QZDocumentWindowState
{
public:
    virtual ~QZDocumentWindowState() = default;
    // The main window's frame (bottom-left origin), all 0 when it has none.
    virtual QRectF mainWindowFrame() const = 0;
    virtual double positionForMainSplitViewDivider() const = 0;
    virtual bool hidingLiveControls() const = 0;
    virtual double displayZoom() const = 0;
    virtual QVariantMap toolbarConfigurationDictionary() const = 0;
    virtual bool toolbarIsVisible() const = 0;
    // Bit 3 track sheet, 4 sequences, 5 effects, 9 cue sheet window open.
    virtual qint64 windowFlags() const = 0;
};

// What the window attributes and their live scenes need of the show document.
// Main thread.
class QZCueDocWindowAttributesOwner
{
public:
    virtual ~QZCueDocWindowAttributesOwner() = default;
    virtual CTUndoManager &undoManager() const = 0;
    virtual const QZDocumentWindowState *windowState() const = 0;
    // The "what" text of the cue of the cue list with that number text, or of
    // the sub with that number text; nullopt when there is no such entry.
    virtual std::optional<QString> whatTextForCueString(const QString &numberText) const = 0;
    virtual std::optional<QString> whatTextForSubString(const QString &numberText) const = 0;
};

} // namespace tessaline
