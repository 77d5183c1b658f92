#pragma once

#include "document/QZCueDocWindowAttributesOwner.h"
#include "platform/CTUndoManager.h"

#include <QHash>

#include <memory>

// A show stand-in for the window attributes and live scenes: an undo manager,
// cue and sub "what" texts by number text, and optionally a window.
class FakeWindowAttributesOwner : public tessaline::QZCueDocWindowAttributesOwner
{
public:
    FakeWindowAttributesOwner() { undo.setGroupsByEvent(false); }
    tessaline::CTUndoManager &undoManager() const override { return undo; }
    const tessaline::QZDocumentWindowState *windowState() const override { return window; }
    std::optional<QString> whatTextForCueString(const QString &text) const override
    {
        return cues.contains(text) ? std::optional<QString>(cues.value(text)) : std::nullopt;
    }
    std::optional<QString> whatTextForSubString(const QString &text) const override
    {
        return subs.contains(text) ? std::optional<QString>(subs.value(text)) : std::nullopt;
    }

    mutable tessaline::CTUndoManager undo;
    const tessaline::QZDocumentWindowState *window = nullptr;
    QHash<QString, QString> cues;
    QHash<QString, QString> subs;
};
