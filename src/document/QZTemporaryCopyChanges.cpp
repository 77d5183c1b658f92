/*
 * Writes a show's text as pieces, either ranges kept from the last whole copy or new bytes, and
 * joins such pieces back into a full text at launch. writeChanges compares each snapshot with
 * m_whole, which stays the same from one changes file to the next, so a new file replaces the last
 * and doesn't build on it. When it returns false the caller writes the copy whole: wholeMade
 * before that write, wroteWhole after it with the outcome. settleFolder needs no object; it pairs
 * files by name and leaves the checking to applied.
 */
#include "document/QZTemporaryCopyChanges.h"

#include "foundation/CTLog.h"
#include "foundation/FittingFileName.h"
#include "platform/CTSafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaline {

namespace {

// The writer and the reader share these words. Changing one makes changes files already on disk
// fail in applied, and settleFolder then removes them without putting them in.
constexpr QByteArrayView kFirstLine = "Tessaline temporary copy changes 1\n";
constexpr QByteArrayView kWholeWord = "whole ";
constexpr QByteArrayView kEndWord = "end ";

// The digest is 40 lowercase hex characters and is compared as text, so it must be written in the
// same form as it is checked.
QByteArray sha1Hex(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // readAll returns what it had read when an error struck, so the error is asked for afterwards;
    // a part of a file must not pass for the whole. An empty file gives empty bytes, not none.
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// A count in a changes file: plain decimal digits only.
std::optional<qsizetype> countOf(QByteArrayView text)
{
    // At most 18 digits: 999999999999999999 still fits a 64-bit qsizetype, so the sum below can't
    // overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qsizetype count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        count = count * 10 + (c - '0');
    }
    return count;
}

} // namespace

QString QZTemporaryCopyChanges::changesPath(const QString &copyPath)
{
    return copyPath + QLatin1String(kChangesSuffix);
}

// The ranges hold only if bytes is the head, the cues' texts and the tail of text, joined in that
// order. With a head of 1000 bytes and cues of 300 and 200, the cues' ranges are {1000, 300} and
// {1300, 200}.
QZTemporaryCopyChanges::Whole QZTemporaryCopyChanges::wholeOf(const QString &copyPath,
                                                              const QZShowSnapshot::Text &text,
                                                              const QByteArray &bytes)
{
    Whole whole;
    whole.path = copyPath;
    whole.size = bytes.size();
    whole.digest = sha1Hex(bytes);
    whole.head = text.head;
    whole.tail = text.tail;
    whole.cueRanges.reserve(text.cues.size());
    whole.copies.reserve(text.cues.size());
    qsizetype at = text.head.size();
    for (const QZShowSnapshot::CueText &cue : text.cues) {
        whole.cueRanges[cue.copy.get()] = {at, cue.text.size()};
        whole.copies.push_back(cue.copy);
        at += cue.text.size();
    }
    return whole;
}

bool QZTemporaryCopyChanges::writeChanges(const QString &copyPath, const QZShowSnapshot::Text &text)
{
    // There is no whole to compare with before the first big copy is written, after a failed whole
    // write at its path, after a small copy, or after forget.
    if (!m_whole || m_whole->path != copyPath)
        return false;
    // A copy whose name is as long as the folder allows has no room for the
    // changes' suffix: it is written whole.
    const QFileInfo changesFile(changesPath(copyPath));
    // The limit is compared with the encoded name's length in bytes, which can be more than its
    // count of characters.
    if (QFile::encodeName(changesFile.fileName()).size() > longestFileNameInFolder(changesFile.path()))
        return false;
    const Whole &whole = *m_whole;
    // Only the bytes of new text count towards this quarter, not the piece lines: a whole of
    // 4000000 bytes allows 1000000 new ones.
    const qsizetype mostNew = whole.size / 4;
    QByteArray changes;
    changes.append(kFirstLine);
    changes.append(kWholeWord);
    changes.append(QByteArray::number(whole.size) + ' ' + whole.digest + '\n');
    qsizetype newBytes = 0;
    // A range of the whole copy runs on while the next one follows it.
    qsizetype keptFrom = -1;
    qsizetype keptLength = 0;
    // Writes out the open range, if there is one; keptFrom of -1 means none is open. It has to run
    // before each new piece and once after the tail, or the last range would be lost.
    const auto endKept = [&] {
        if (keptFrom >= 0)
            changes.append("= " + QByteArray::number(keptFrom) + ' ' + QByteArray::number(keptLength) + '\n');
        keptFrom = -1;
    };
    // With a head of 1000 bytes and cues of 300 and 200, of which the second changed to 210 bytes,
    // the head and first cue join as "= 0 1300", then comes "+ 210" with its text, and the next
    // kept cue opens a range at 1500.
    const auto keep = [&](qsizetype from, qsizetype length) {
        if (keptFrom >= 0 && keptFrom + keptLength == from) {
            keptLength += length;
            return;
        }
        endKept();
        keptFrom = from;
        keptLength = length;
    };
    // Gives up as soon as the new text passes the quarter. Nothing has been written to disk by
    // then, so the caller can simply go on to a whole copy.
    const auto add = [&](const QByteArray &bytes) {
        endKept();
        newBytes += bytes.size();
        if (newBytes > mostNew)
            return false;
        changes.append("+ " + QByteArray::number(bytes.size()) + '\n');
        changes.append(bytes);
        changes.append('\n');
        return true;
    };
    if (text.head == whole.head)
        keep(0, whole.head.size());
    else if (!add(text.head))
        return false;
    for (const QZShowSnapshot::CueText &cue : text.cues) {
        // Cues are matched by the address of their copy, not by their text: a cue copied again
        // counts as new even if its text is the same, and a moved cue keeps its old range.
        const auto found = whole.cueRanges.find(cue.copy.get());
        if (found != whole.cueRanges.end())
            keep(found->second.first, found->second.second);
        else if (!add(cue.text))
            return false;
    }
    if (text.tail == whole.tail)
        keep(whole.size - whole.tail.size(), whole.tail.size());
    else if (!add(text.tail))
        return false;
    endKept();
    // The digest covers every line so far, the first line and the named whole included, and must
    // be taken before the end line is added.
    const QByteArray digest = sha1Hex(changes);
    changes.append(kEndWord);
    changes.append(digest + '\n');
    CTError error;
    if (writeFileSafely(changesPath(copyPath), changes, &error))
        return true;
    CTLog::reportStatusLevel(error.description(), StatusLevelError);
    return false;
}

void QZTemporaryCopyChanges::wholeMade(const QString &copyPath, const QZShowSnapshot::Text &text,
                                       const QByteArray &bytes)
{
    m_madePath = copyPath;
    // What the copy will be is kept apart from m_whole until the write is known to have succeeded.
    // For a copy under kLeastWholeSize it stays empty, so wroteWhole(true) then clears m_whole and
    // the next copy is written whole too.
    m_made.reset();
    if (bytes.size() >= kLeastWholeSize)
        m_made = wholeOf(copyPath, text, bytes);
}

void QZTemporaryCopyChanges::wroteWhole(bool written)
{
    // No whole write was announced by wholeMade, so there is nothing to settle.
    if (m_madePath.isEmpty())
        return;
    if (written) {
        m_whole = std::move(m_made);
        // Changes of the copy before never apply to this one (it is not the
        // whole they name): they go, so no launch tries them.
        QFile::remove(changesPath(m_madePath));
    } else if (m_whole && m_whole->path == m_madePath) {
        // The copy on disk is the one before, with its changes; the next is
        // written whole again.
        m_whole.reset();
    }
    m_made.reset();
    m_madePath.clear();
    // Relaxed order is enough, as other threads read only this flag and no other data through it.
    m_keptUpByChanges.store(m_whole.has_value(), std::memory_order_relaxed);
}

void QZTemporaryCopyChanges::forget(const QString &copyPath)
{
    if (m_whole && m_whole->path == copyPath)
        m_whole.reset();
    m_keptUpByChanges.store(m_whole.has_value(), std::memory_order_relaxed);
}

// Files that don't exist are passed over, and a failed removal is logged without stopping the
// other. No object's state changes here: one that holds this path as its last whole needs forget
// as well.
void QZTemporaryCopyChanges::removeCopy(const QString &copyPath)
{
    // The changes first: without them the copy is whole in itself.
    for (const QString &path : {changesPath(copyPath), copyPath})
        if (QFileInfo::exists(path) && !QFile::remove(path))
            CTLog::log(QStringLiteral("Could not remove %1").arg(path));
}

std::optional<QByteArray> QZTemporaryCopyChanges::applied(const QByteArray &whole, const QByteArray &changes,
                                                          QString *why)
{
    const auto fail = [&](const QString &reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // The last line names the SHA-1 of everything before it.
    const QByteArrayView text(changes);
    if (!text.endsWith('\n'))
        return fail(QStringLiteral("the changes end before their last line"));
    // The search leaves out the final line break, so it finds the one before the last line; with a
    // single line it gives -1 and endAt becomes 0.
    const qsizetype endAt = text.first(text.size() - 1).lastIndexOf('\n') + 1;
    const QByteArrayView endLine = text.sliced(endAt);
    if (!endLine.startsWith(kEndWord)
        || endLine.sliced(kEndWord.size(), endLine.size() - kEndWord.size() - 1) != sha1Hex(text.first(endAt)))
        return fail(QStringLiteral("the changes are damaged"));
    const QByteArrayView body = text.first(endAt);
    qsizetype at = 0;
    // The next line without its line break; none at the end of the body.
    const auto line = [&]() -> std::optional<QByteArrayView> {
        const qsizetype end = body.indexOf('\n', at);
        if (end < 0)
            return std::nullopt;
        const QByteArrayView found = body.sliced(at, end - at);
        at = end + 1;
        return found;
    };
    if (!body.startsWith(kFirstLine))
        return fail(QStringLiteral("the changes are not of a kind this console reads"));
    at = kFirstLine.size();
    const auto wholeLine = line();
    if (!wholeLine || !wholeLine->startsWith(kWholeWord))
        return fail(QStringLiteral("the changes name no copy"));
    const QByteArrayView named = wholeLine->sliced(kWholeWord.size());
    const qsizetype space = named.indexOf(' ');
    // Without a space the count is taken from empty text and fails, and the test of space below
    // comes before the slice that would need it.
    const auto size = countOf(named.first(std::max<qsizetype>(space, 0)));
    if (space < 0 || !size || *size != whole.size() || named.sliced(space + 1) != sha1Hex(whole))
        return fail(QStringLiteral("the changes are those of another copy"));
    QByteArray result;
    while (at < body.size()) {
        const auto piece = line();
        if (!piece || piece->size() < 3 || piece->at(1) != ' ')
            return fail(QStringLiteral("the changes are damaged"));
        const QByteArrayView numbers = piece->sliced(2);
        if (piece->at(0) == '=') {
            const qsizetype gap = numbers.indexOf(' ');
            const auto from = countOf(numbers.first(std::max<qsizetype>(gap, 0)));
            const auto length = gap < 0 ? std::nullopt : countOf(numbers.sliced(gap + 1));
            // The length is compared with what is left after from, rather than adding the two, so
            // large numbers can't overflow.
            if (!from || !length || *from > whole.size() || *length > whole.size() - *from)
                return fail(QStringLiteral("the changes are damaged"));
            result.append(QByteArrayView(whole).sliced(*from, *length));
        } else if (piece->at(0) == '+') {
            const auto length = countOf(numbers);
            // New text is taken by its length, as it may hold line breaks itself. The length must
            // leave room for the closing line break, which also keeps the look at that byte inside
            // the body.
            if (!length || *length >= body.size() - at || body.at(at + *length) != '\n')
                return fail(QStringLiteral("the changes are damaged"));
            result.append(body.sliced(at, *length));
            at += *length + 1;
        } else {
            return fail(QStringLiteral("the changes are damaged"));
        }
    }
    return result;
}

void QZTemporaryCopyChanges::settleFolder(const QString &folder)
{
    // QDir takes an empty path as the current directory, whose files must not be touched.
    if (folder.isEmpty())
        return;
    const QString pattern = QStringLiteral("*") + QLatin1String(kChangesSuffix);
    for (const QFileInfo &found : QDir(folder).entryInfoList({pattern}, QDir::Files)) {
        const QString changesFile = found.absoluteFilePath();
        const QString copyPath = changesFile.chopped(int(qstrlen(kChangesSuffix)));
        const auto changes = readFile(changesFile);
        const auto whole = readFile(copyPath);
        QString why;
        std::optional<QByteArray> settled;
        if (!changes)
            why = QStringLiteral("they cannot be read");
        else if (!whole)
            why = QStringLiteral("their copy is gone or cannot be read");
        else
            settled = applied(*whole, *changes, &why);
        if (settled) {
            CTError error;
            // The copy is written before its changes are removed. If the program ends in between,
            // the next launch finds changes that name another size or digest, or that give the
            // same text again.
            if (!writeFileSafely(copyPath, *settled, &error)) {
                // Kept for the next launch; this one offers the copy without them.
                CTLog::reportStatusLevel(QStringLiteral("The last changes of the temporary copy %1 could not be put "
                                                        "into it: %2")
                                             .arg(copyPath, error.description()),
                                         StatusLevelError);
                continue;
            }
            // The copy is as new as its last changes, not as this launch.
            QFile copy(copyPath);
            // ReadWrite keeps the contents, where WriteOnly alone would empty the copy;
            // setFileTime needs the file open.
            if (copy.open(QIODevice::ReadWrite))
                copy.setFileTime(found.lastModified(), QFileDevice::FileModificationTime);
        } else {
            CTLog::log(QStringLiteral("The changes %1 were not put into their temporary copy: %2.")
                           .arg(changesFile, why));
        }
        if (!QFile::remove(changesFile))
            CTLog::log(QStringLiteral("Could not remove %1").arg(changesFile));
    }
}

} // namespace tessaline
