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

QZShowSnapshot::QZShowSnapshot(std::shared_ptr<const QZCueList> cues, CopiesByCue earlier)
    : m_list(std::move(cues)), m_byCue(std::move(earlier))
{
}

QZShowSnapshot::~QZShowSnapshot() = default;

bool QZShowSnapshot::copiedEveryCue() const
{
    return !m_list || (!m_begunAgain && m_left == 0 && m_copies.size() == m_list->cues().size());
}

bool QZShowSnapshot::hasCopyOfEveryCue() const
{
    if (!m_list || m_visits >= m_list->cues().size())
        return true;
    // The list's start (numbered 0) is never copied.
    for (const auto &cue : m_list->cues())
        if (cue->number() != 0 && !m_byCue.contains(cue.get()))
            return false;
    return true;
}

bool QZShowSnapshot::copyCues(Clock::duration budget)
{
    if (!m_list)
        return true;
    const auto &cues = m_list->cues();
    // Begun again, or a list that changed in length unsaid: every cue is
    // gone through again, on from where the last slice stopped, so the
    // copies made since the last start are not made again at the next.
    if (m_begunAgain || m_copies.size() != cues.size()) {
        m_begunAgain = false;
        m_copies.resize(cues.size());
        m_left = cues.size();
    }
    const Clock::time_point until =
        budget == Clock::duration::max() ? Clock::time_point::max() : Clock::now() + budget;
    while (m_left > 0) {
        if (m_next >= cues.size())
            m_next = 0;
        const QZCue &cue = *cues[m_next];
        std::shared_ptr<const QZCueCopy> copy;
        // The file leaves out the cue numbered 0 (the list's start).
        if (cue.number() != 0) {
            std::shared_ptr<const QZCueCopy> &known = m_byCue[&cue];
            if (!known || !known->holdsTheSameAs(cue))
                known = std::make_shared<const QZCueCopy>(cue);
            copy = known;
        }
        m_copies[m_next++] = std::move(copy);
        --m_left;
        ++m_visits;
        if (Clock::now() >= until)
            break;
    }
    return copiedEveryCue();
}

QZShowSnapshot::CopiesByCue QZShowSnapshot::copiesByCue() const
{
    CopiesByCue copies;
    if (!m_list || !copiedEveryCue())
        return copies;
    const auto &cues = m_list->cues();
    copies.reserve(cues.size());
    for (size_t i = 0; i < cues.size() && i < m_copies.size(); ++i)
        if (m_copies[i])
            copies.emplace(cues[i].get(), m_copies[i]);
    return copies;
}

void QZShowSnapshot::restart(std::shared_ptr<const QZCueList> cues)
{
    if (cues != m_list) {
        m_visits = 0;
        m_next = 0;
    }
    m_list = std::move(cues);
    m_begunAgain = true;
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
    std::vector<QByteArray> cues(count);
    std::vector<QByteArray> tidiedCues(tidy ? count : 0);
    const auto writeCues = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const auto copy = std::exchange(m_copies[i], nullptr);
            if (!copy)
                continue;
            QZCueCopy::Texts texts = copy->texts(tidy);
            cues[i] = std::move(texts.file);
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

    // The rest of the tree is written with a line of its own where the cues'
    // elements go (after the list's own children), under a name nothing else
    // in the show can have; their texts take its place.
    const bool anyCue = std::any_of(cues.begin(), cues.end(), [](const QByteArray &cue) { return !cue.isEmpty(); });
    QByteArray placeLine;
    if (m_cueListElement && anyCue) {
        const QString place = QStringLiteral("snapshot-cues-") + QUuid::createUuid().toString(QUuid::Id128);
        m_cueListElement->addChildWithIdent(place);
        placeLine = "<" + place.toLatin1() + " />\n";
    }
    // Calls put(piece) for the pieces of the whole text in their order.
    const auto pieces = [&](const QByteArray &rest, const std::vector<QByteArray> &cueTexts, const auto &put) {
        const qsizetype at = placeLine.isEmpty() ? -1 : rest.indexOf(placeLine);
        if (at < 0) {
            put(rest);
            return;
        }
        put(QByteArrayView(rest).first(at));
        for (const QByteArray &cue : cueTexts)
            put(QByteArrayView(cue));
        put(QByteArrayView(rest).sliced(at + placeLine.size()));
    };
    const QByteArray rest = CTXMLTextWriter::utf8(*m_root, true, QString());
    qsizetype size = 0;
    pieces(rest, cues, [&](QByteArrayView piece) { size += piece.size(); });
    text.file.reserve(size);
    pieces(rest, cues, [&](QByteArrayView piece) { text.file.append(piece); });
    if (tidy) {
        tidy(*m_root);
        QCryptographicHash digest(QCryptographicHash::Sha1);
        pieces(CTXMLTextWriter::utf8(*m_root, true, QString()), tidiedCues,
               [&](QByteArrayView piece) { digest.addData(piece); });
        text.tidiedDigest = digest.result();
    }
    m_cueListElement.reset();
    m_root.reset();
    return text;
}

} // namespace tessaline
