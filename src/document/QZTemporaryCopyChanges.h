#pragma once

#include "document/QZShowSnapshot.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessaline {

class QZCueCopy;

// A big show's temporary copy kept up without writing it whole at every
// change. Between whole copies, what differs from the last whole one is
// written to a small file beside it (changesPath): the ranges of the whole
// copy's text that still hold, and the new text between them. A fader that
// keeps moving then writes a few cues' text, not the whole show, every few
// seconds. Every changes file is whole in itself (written through a
// temporary file renamed over the last), names the whole copy it applies to
// by its size and SHA-1, and ends with its own SHA-1: changes that meet
// another copy (a crash between a whole copy and the removal of the old
// changes) or that are damaged are never applied.
// Before anything reads the copies at launch, settleFolder puts each copy's
// changes into it, so every reader of a copy sees a whole show file.
// Threads: one per show, made on the main thread and then used only on the
// background writer's thread for bytes made (QZBackgroundFileWriter: the
// show's copies are all asked for with writeMade, their removals too, and
// carried out there one at a time), never on two threads. The static
// functions from any thread, one per folder at a time; keptUpByChanges from
// any thread (atomic).
class QZTemporaryCopyChanges
{
public:
    static QString changesPath(const QString &copyPath);

    // Writes the copy's text as changes of the last whole copy at that
    // path, when there is one and the changes come to at most a quarter of
    // it; false when the copy is to be written whole (changes that could
    // not be written are said in the log, and the copy written whole).
    bool writeChanges(const QString &copyPath, const QZShowSnapshot::Text &text);
    // The copy at that path is about to be written whole with these bytes
    // (made from text): once written (wroteWhole(true)), it is the one the
    // changes after it apply to, and the changes of the one before go.
    void wholeMade(const QString &copyPath, const QZShowSnapshot::Text &text, const QByteArray &bytes);
    void wroteWhole(bool written);
    // The copy at that path and its changes are gone: no changes apply.
    void forget(const QString &copyPath);
    // Whether the copy is now kept up by changes (a big whole copy is on
    // disk for them). Any thread.
    bool keptUpByChanges() const { return m_keptUpByChanges.load(std::memory_order_relaxed); }
    // Removes the copy at that path and its changes.
    static void removeCopy(const QString &copyPath);

    // The whole copy's text with the changes in it; none when they do not
    // apply to it or are damaged (why says which).
    static std::optional<QByteArray> applied(const QByteArray &whole, const QByteArray &changes, QString *why);
    // Puts the changes of each copy in the folder into it (its time the
    // changes' time) and removes them; changes that do not apply are
    // removed, and said in the log.
    static void settleFolder(const QString &folder);

    // A copy smaller than this is always written whole: its changes would
    // save little.
    static constexpr qsizetype kLeastWholeSize = 1 << 20;
    static constexpr const char *kChangesSuffix = ".changes";

private:
    struct Whole
    {
        QString path;
        qsizetype size = 0;
        QByteArray digest;
        QByteArray head;
        QByteArray tail;
        // Each cue copy's range of the text; the copies are held so that no
        // other takes the address of one while it is a key.
        std::unordered_map<const QZCueCopy *, std::pair<qsizetype, qsizetype>> cueRanges;
        std::vector<std::shared_ptr<const QZCueCopy>> copies;
    };
    static Whole wholeOf(const QString &copyPath, const QZShowSnapshot::Text &text, const QByteArray &bytes);

    std::optional<Whole> m_whole;
    // The copy being written whole: its path, and what it will be once
    // written (none for a copy too small for changes).
    QString m_madePath;
    std::optional<Whole> m_made;
    std::atomic<bool> m_keptUpByChanges{false};
};

} // namespace tessaline
