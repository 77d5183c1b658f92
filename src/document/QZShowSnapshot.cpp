#include "document/QZShowSnapshot.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueCopy.h"
#include "foundation/CTXMLTextWriter.h"

#include <QCryptographicHash>
#include <QUuid>

#include <algorithm>
#include <thread>
#include <utility>

namespace tessaline {

QZShowSnapshot::QZShowSnapshot(std::shared_ptr<const QZCueList> cues, QZCueCopies earlier)
    : m_list(std::move(cues)), m_earlier(std::move(earlier))
{
}

QZShowSnapshot::~QZShowSnapshot() = default;

const std::shared_ptr<const QZCueCopy> *QZShowSnapshot::earlierCopyOf(size_t position, const QZCue &cue)
{
    if (position < m_earlier.cues.size() && m_earlier.cues[position] == &cue)
        return &m_earlier.copies[position];
    if (!m_earlierIndexed) {
        m_earlierIndexed = true;
        m_earlierPositions.reserve(m_earlier.cues.size());
        for (size_t i = 0; i < m_earlier.cues.size(); ++i)
            m_earlierPositions.emplace(m_earlier.cues[i], i);
    }
    const auto found = m_earlierPositions.find(&cue);
    return found == m_earlierPositions.end() ? nullptr : &m_earlier.copies[found->second];
}

std::shared_ptr<const QZCueCopy> &QZShowSnapshot::copyAt(size_t position, const QZCue &cue)
{
    std::shared_ptr<const QZCueCopy> &copy = m_copies[position];
    if (m_cueAt[position] != &cue) {
        m_cueAt[position] = &cue;
        const auto *earlier = earlierCopyOf(position, cue);
        copy = earlier ? *earlier : nullptr;
    }
    return copy;
}

bool QZShowSnapshot::copyCues(Clock::duration budget, bool mayComplete)
{
    if (!m_list)
        m_complete = true;
    if (m_complete)
        return true;
    const auto &cues = m_list->cues();
    // A list that changed in length (its cues moved in their places) is
    // caught by the comparing step like any other change.
    if (m_copies.size() != cues.size()) {
        if (m_next > 0)
            m_changed = true;
        m_copies.resize(cues.size());
        m_cueAt.resize(cues.size(), nullptr);
    }
    const Clock::time_point until =
        budget == Clock::duration::max() ? Clock::time_point::max() : Clock::now() + budget;
    // The cue at that position copied when it differs from its copy (the
    // file leaves out the cue numbered 0, the list's start); false when it
    // differs and the time is spent.
    const auto take = [&](size_t position, bool whileTimeLasts) {
        const QZCue &cue = *cues[position];
        std::shared_ptr<const QZCueCopy> &copy = copyAt(position, cue);
        if (cue.number() == 0) {
            copy.reset();
            return true;
        }
        if (copy && copy->holdsTheSameAs(cue))
            return true;
        if (whileTimeLasts && Clock::now() >= until)
            return false;
        copy = std::make_shared<const QZCueCopy>(cue);
        return true;
    };
    if (m_next < cues.size()) {
        while (m_next < cues.size()) {
            take(m_next++, false);
            if (Clock::now() >= until)
                break;
        }
        // Completing (and the rest of the show's tree made then) has a step
        // of its own, unless no time was given: a change landing before it
        // is then compared like the others.
        if (m_next < cues.size() || budget != Clock::duration::max())
            return false;
    }
    if (!mayComplete)
        return false;
    if (m_changed) {
        m_changed = false;
        for (size_t i = 0; i < cues.size(); ++i) {
            if (!take(i, true)) {
                // Too much changed to copy in one step: the rest is gone
                // through in slices, and compared again after.
                m_next = i;
                m_changed = true;
                return false;
            }
        }
    }
    // The earlier copies go with the snapshot, on the thread that writes it:
    // those no cue holds any more are freed there.
    m_complete = true;
    return true;
}

QZCueCopies QZShowSnapshot::copies() const
{
    QZCueCopies copies;
    if (!m_complete)
        return copies;
    copies.cues = m_cueAt;
    copies.copies = m_copies;
    return copies;
}

void QZShowSnapshot::showChanged(std::shared_ptr<const QZCueList> cues)
{
    if (m_complete)
        return;
    if (cues != m_list) {
        m_list = std::move(cues);
        m_next = 0;
        m_changed = false;
        return;
    }
    // Before the first cue is gone through, the show as it changed is what
    // the slices will see.
    if (m_next > 0)
        m_changed = true;
}

void QZShowSnapshot::setTree(CTXMLObject::Ptr root, CTXMLObject::Ptr cueListElement)
{
    m_root = std::move(root);
    m_cueListElement = std::move(cueListElement);
}

QZShowSnapshot::Text QZShowSnapshot::takeText(const std::function<void(CTXMLObject &)> &tidy)
{
    Text text;
    if (!m_root)
        return text;
    // The cues' elements are the bulk of the work (each level's text): the
    // texts not yet made are made on the thread of their share of the cues,
    // each element going once written, so a big show's elements are never
    // all held at once.
    const size_t count = m_copies.size();
    std::vector<CueText> cues(count);
    std::vector<QByteArray> tidiedCues(tidy ? count : 0);
    const auto writeCues = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            auto copy = std::exchange(m_copies[i], nullptr);
            if (!copy)
                continue;
            QZCueCopy::Texts texts = copy->texts(tidy);
            cues[i] = {std::move(copy), std::move(texts.file)};
            if (tidy)
                tidiedCues[i] = std::move(texts.tidied);
        }
    };
    const size_t threads = std::clamp<size_t>(count / kCuesPerThread, 1, kMostThreads);
    const size_t share = (count + threads - 1) / threads;
    {
        std::vector<std::jthread> helpers;
        for (size_t from = share; from < count; from += share)
            helpers.emplace_back(writeCues, from, std::min(count, from + share));
        writeCues(0, std::min(count, share));
    }
    m_copies.clear();
    // The cues the file leaves out have no element.
    std::erase_if(cues, [](const CueText &cue) { return cue.text.isEmpty(); });
    std::erase_if(tidiedCues, [](const QByteArray &cue) { return cue.isEmpty(); });

    // The rest of the tree is written with a line of its own where the cues'
    // elements go (after the list's own children), under a name nothing else
    // in the show can have; their texts take its place.
    QByteArray placeLine;
    if (m_cueListElement && !cues.empty()) {
        const QString place = QStringLiteral("snapshot-cues-") + QUuid::createUuid().toString(QUuid::Id128);
        m_cueListElement->addChildWithIdent(place);
        placeLine = "<" + place.toLatin1() + " />\n";
    }
    // The text before the place and the text after it; without a place,
    // the cues are in no text.
    struct Split
    {
        QByteArray head, tail;
        bool placed = false;
    };
    const auto split = [&](const QByteArray &rest) {
        const qsizetype at = placeLine.isEmpty() ? -1 : rest.indexOf(placeLine);
        if (at < 0)
            return Split{rest, {}, false};
        return Split{rest.first(at), rest.sliced(at + placeLine.size()), true};
    };
    Split whole = split(CTXMLTextWriter::utf8(*m_root, true, QString()));
    text.head = std::move(whole.head);
    text.tail = std::move(whole.tail);
    if (whole.placed)
        text.cues = std::move(cues);
    if (tidy) {
        tidy(*m_root);
        const Split tidied = split(CTXMLTextWriter::utf8(*m_root, true, QString()));
        QCryptographicHash digest(QCryptographicHash::Sha1);
        digest.addData(tidied.head);
        if (tidied.placed)
            for (const QByteArray &cue : tidiedCues)
                digest.addData(cue);
        digest.addData(tidied.tail);
        text.tidiedDigest = digest.result();
    }
    m_cueListElement.reset();
    m_root.reset();
    return text;
}

qsizetype QZShowSnapshot::Text::size() const
{
    qsizetype size = head.size() + tail.size();
    for (const CueText &cue : cues)
        size += cue.text.size();
    return size;
}

QByteArray QZShowSnapshot::Text::file() const
{
    QByteArray whole;
    whole.reserve(size());
    whole.append(head);
    for (const CueText &cue : cues)
        whole.append(cue.text);
    whole.append(tail);
    return whole;
}

} // namespace tessaline
