/*
 * Turns a live-state record into a small XML document and reads it back, refusing anything
 * doubtful. bytes() writes the fields as child elements of one root; fromBytes() screens the raw
 * bytes, parses them, then pulls each field out through a Reader that checks ranges and counts.
 * The Reader's problem text is the state shared by the whole read: once it is set, later steps are
 * skipped or their results thrown away, so a caller gets either a complete record or a reason, not
 * a half-read one. A stage is stored either as plain levels or as a fade with a start and a
 * target.
 */
#include "playback/QZLiveStateRecord.h"

#include "foundation/CTXMLObject.h"

#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {

const QString kRoot = QStringLiteral("tessaline_live_state");

// Nine significant digits bring a float back exactly, but they are too few for a time in
// milliseconds: 1700000000123 would become 1.7e+12. That is why the two times in bytes() are
// formatted separately. The decimal mark is a point in every locale, so a comma can separate
// levels.
QString numberText(double value)
{
    return QString::number(value, 'g', 9);
}

// Joins levels in slot order, so a level's position is its slot: 0, 50 and 12.5 give "0,50,12.5".
// No levels give an empty text, which Reader::levels() turns back into an empty list. The reserved
// length is only an estimate.
QString levelsText(const std::vector<double> &levels)
{
    QString text;
    text.reserve(qsizetype(levels.size()) * 8);
    for (size_t i = 0; i < levels.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += numberText(levels[i]);
    }
    return text;
}

// Reads the record's elements, each checked; the first fault ends the read.
class Reader
{
public:
    explicit Reader(const CTXMLObject &root) : m_root(root) {}

    // Empty means no fault so far. checked() keeps an earlier fault, but levels() and names() can
    // overwrite one, so their callers test ok() first.
    QString problem;

    bool ok() const { return problem.isEmpty(); }

    // A missing element and an empty one both come back as an empty text, which is why bytes() can
    // leave out an empty cue, next or last.
    QString text(const char *name) const
    {
        const auto child = m_root.oneChildWithIdent(QLatin1String(name));
        return child ? child->data() : QString();
    }
    bool has(const char *name) const { return m_root.oneChildWithIdent(QLatin1String(name)) != nullptr; }
    bool flag(const char *name) const
    {
        const auto child = m_root.oneChildWithIdent(QLatin1String(name));
        return child && child->boolData();
    }

    // A finite number from low to high; the fault names the element.
    double number(const CTXMLObject *from, const char *name, double low, double high, double absent)
    {
        // The value for an absent element is returned without the range check, so it may lie
        // outside the range and still mark absence, as -1 does for a mode of 0 to 4.
        const auto child = from->oneChildWithIdent(QLatin1String(name));
        if (!child)
            return absent;
        return checked(child->data(), QLatin1String(name), low, high);
    }

    double checked(QStringView text, const QString &what, double low, double high)
    {
        bool converted = false;
        const double value = text.trimmed().toDouble(&converted);
        if (!converted || !std::isfinite(value) || value < low || value > high) {
            if (ok())
                problem = QStringLiteral("%1 is \u201c%2\u201d, not a number from %3 to %4")
                              .arg(what, QZLiveStateRecord::excerpt(text), numberText(low), numberText(high));
            return low;
        }
        return value;
    }

    // The count is checked before any number is converted or memory reserved. Empty items are kept
    // by the split, so "10,,20" is refused at level 2 and the later levels do not slide down a
    // slot. A blank text is no fault here; fromBytes() decides what an empty list means.
    std::vector<double> levels(const QString &text, const QString &what)
    {
        std::vector<double> values;
        if (text.trimmed().isEmpty())
            return values;
        const auto items = QStringView(text).split(QLatin1Char(','));
        if (items.size() > QZLiveStateRecord::kMaxSlots) {
            problem = QStringLiteral("%1 holds %2 levels, more than the %3 a show has")
                          .arg(what)
                          .arg(items.size())
                          .arg(QZLiveStateRecord::kMaxSlots);
            return {};
        }
        values.reserve(size_t(items.size()));
        for (qsizetype i = 0; i < items.size() && ok(); ++i)
            values.push_back(checked(items[i], QStringLiteral("%1 level %2").arg(what).arg(i + 1), 0, 100));
        return values;
    }

    // Keeps the order of first appearance and drops repeats silently; a repeat does not count
    // towards the limit either.
    QStringList names(const char *name)
    {
        QStringList names;
        QSet<QString> seen;
        for (const auto &item : m_root.allChildrenWithIdent(QLatin1String(name))) {
            if (seen.contains(item->data()))
                continue;
            if (names.size() >= QZLiveStateRecord::kMaxNames) {
                problem = QStringLiteral("it names more than %1 of the show's %2s")
                              .arg(QZLiveStateRecord::kMaxNames)
                              .arg(QLatin1String(name));
                return {};
            }
            seen.insert(item->data());
            names << item->data();
        }
        return names;
    }

private:
    const CTXMLObject &m_root;
};

} // namespace

// The element names and separators here must match what fromBytes() looks for; a change to one
// needs the same change in the other.
QByteArray QZLiveStateRecord::bytes() const
{
    auto root = CTXMLObject::objectWithIdent(kRoot);
    root->addChildWithIdentData(QStringLiteral("show"), show);
    root->addChildWithIdentData(QStringLiteral("key"), key);
    root->addChildWithIdentData(QStringLiteral("written"), QString::number(writtenMs));
    if (!cue.isEmpty())
        root->addChildWithIdentData(QStringLiteral("cue"), cue);
    if (!next.isEmpty())
        root->addChildWithIdentData(QStringLiteral("next"), next);
    if (!last.isEmpty())
        root->addChildWithIdentData(QStringLiteral("last"), last);
    // A negative mode means none is known. It is left out, and reading gives -1 again.
    if (mode >= 0)
        root->addChildWithIdentData(QStringLiteral("mode"), QString::number(mode));
    root->addChildWithIdentBoolData(QStringLiteral("running"), running);
    root->addChildWithIdentBoolData(QStringLiteral("hold"), hold);
    root->addChildWithIdentData(QStringLiteral("master"), numberText(master));
    root->addChildWithIdentData(QStringLiteral("cue_master"), numberText(cueMaster));
    root->addChildWithIdentData(QStringLiteral("subs_master"), numberText(subsMaster));
    // Subs are packed into one text, such as "3=50;7=12.5", and captured levels likewise as
    // channel and subindex, such as "12:0;13:1".
    QStringList subTexts;
    for (const auto &[number, level] : subs)
        subTexts << number + QLatin1Char('=') + numberText(level);
    root->addChildWithIdentData(QStringLiteral("subs"), subTexts.join(QLatin1Char(';')));
    QStringList capturedTexts;
    for (const auto &[channel, subindex] : captured)
        capturedTexts << QStringLiteral("%1:%2").arg(channel).arg(subindex);
    root->addChildWithIdentData(QStringLiteral("captured"), capturedTexts.join(QLatin1Char(';')));
    for (const QString &name : effects)
        root->addChildWithIdentData(QStringLiteral("effect"), name);
    for (const QString &name : sequences)
        root->addChildWithIdentData(QStringLiteral("sequence"), name);
    // With a fade the plain levels are not written, even if they are filled in; a record read back
    // then has an empty levels list.
    if (fade) {
        auto element = root->addChildWithIdent(QStringLiteral("fade"));
        element->addChildWithIdentData(QStringLiteral("number"), numberText(fade->cueNumber));
        // Written with three fixed decimals so the start keeps its fractions of a millisecond;
        // numberText would round it by far more.
        element->addChildWithIdentData(QStringLiteral("started"), QString::number(fade->startedMs, 'f', 3));
        // The element is present only for a held fade, so a fade held at 0 differs from one that
        // is not held.
        if (fade->heldElapsed)
            element->addChildWithIdentData(QStringLiteral("held_at"), numberText(*fade->heldElapsed));
        element->addChildWithIdentData(QStringLiteral("up"), numberText(fade->cueTime.up()));
        element->addChildWithIdentData(QStringLiteral("down"), numberText(fade->cueTime.down()));
        element->addChildWithIdentData(QStringLiteral("up_delay"), numberText(fade->cueTime.upDelay()));
        element->addChildWithIdentData(QStringLiteral("down_delay"), numberText(fade->cueTime.downDelay()));
        element->addChildWithIdentData(QStringLiteral("follow"), numberText(fade->cueTime.followon()));
        element->addChildWithIdentData(QStringLiteral("from"), levelsText(fade->from));
        element->addChildWithIdentData(QStringLiteral("to"), levelsText(fade->to));
        // Only the set flags are listed, counted from 1: true, false, true becomes "1,3".
        QStringList atStart;
        for (size_t i = 0; i < fade->atStart.size(); ++i)
            if (fade->atStart[i])
                atStart << QString::number(i + 1);
        element->addChildWithIdentData(QStringLiteral("at_start"), atStart.join(QLatin1Char(',')));
    } else {
        root->addChildWithIdentData(QStringLiteral("levels"), levelsText(levels));
    }
    return root->nsdataWithDocType(QString());
}

// The cast to uchar matters where char is signed: bytes of 0x80 and above, normal in UTF-8, would
// otherwise be negative and count as control characters.
bool QZLiveStateRecord::isText(const QByteArray &bytes)
{
    for (const char c : bytes)
        if ((uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') || uchar(c) == 0x7f)
            return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder does its work when the result is turned into a QString, so this otherwise unused
    // variable is what makes hasError() meaningful.
    [[maybe_unused]] const QString decoded = utf8.decode(bytes);
    return !utf8.hasError();
}

QString QZLiveStateRecord::excerpt(QStringView text, qsizetype length)
{
    QString shown;
    for (const QChar c : text.left(length)) {
        if (c.isPrint() && c != QChar::ReplacementCharacter)
            shown += c;
        else
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    if (text.size() > length)
        shown += QStringLiteral("\u2026");
    return shown;
}

// The copy takes the other's time before comparing, so two records that differ only in when they
// were taken count as equal.
bool QZLiveStateRecord::sameStageAs(const QZLiveStateRecord &other) const
{
    QZLiveStateRecord same = *this;
    same.writtenMs = other.writtenMs;
    return same == other;
}

// A fade counts as dark only if both ends are: one from 80 to 0 may still have light on stage. Any
// listed sub counts as something, even at level 0. An empty levels list counts as dark, which a
// record with a fade relies on.
bool QZLiveStateRecord::holdsNothingForStage() const
{
    const auto dark = [](const std::vector<double> &values) {
        return std::all_of(values.begin(), values.end(), [](double v) { return v <= 0; });
    };
    return dark(levels) && (!fade || (dark(fade->from) && dark(fade->to))) && subs.isEmpty() && effects.isEmpty()
           && sequences.isEmpty();
}

// On refusal the reason goes to problem, when one is given, and nothing is returned; on success
// problem is left untouched.
std::optional<QZLiveStateRecord> QZLiveStateRecord::fromBytes(const QByteArray &bytes, QString *problem)
{
    const auto refuse = [problem](const QString &why) -> std::optional<QZLiveStateRecord> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    // The size first: a file too large to be a record is read only in part.
    if (bytes.size() > kMaxBytes)
        return refuse(QStringLiteral("the file is larger than any record (more than %1 bytes)").arg(kMaxBytes));
    if (bytes.trimmed().isEmpty())
        return refuse(QStringLiteral("the file is empty"));
    // Bytes that are no text never reach the parser, whose complaints quote them.
    if (!isText(bytes))
        return refuse(QStringLiteral("it is not a complete record: it holds bytes that are not text"));
    QString parseProblem;
    const auto root = CTXMLObject::wellFormedRootWithData(bytes, &parseProblem);
    if (!root)
        return refuse(parseProblem.isEmpty() ? QStringLiteral("it is not a complete record")
                                             : QStringLiteral("it is not a complete record (%1)").arg(excerpt(parseProblem, 120)));
    if (root->ident() != kRoot)
        return refuse(QStringLiteral("it is not a live-state record"));

    Reader read(*root);
    QZLiveStateRecord record;
    record.show = read.text("show");
    record.key = read.text("key");
    // A missing time reads as 0. The upper limit of 1e15 is small enough for a double to hold
    // every whole millisecond exactly.
    record.writtenMs = qint64(read.number(root.get(), "written", 0, 1e15, 0));
    record.cue = read.text("cue");
    record.next = read.text("next");
    record.last = read.text("last");
    record.mode = int(read.number(root.get(), "mode", 0, 4, -1));
    record.running = read.flag("running");
    record.hold = read.flag("hold");
    // The masters run from 0 to 1 and default to full when absent, unlike levels and subs, which
    // run from 0 to 100.
    record.master = float(read.number(root.get(), "master", 0, 1, 1));
    record.cueMaster = float(read.number(root.get(), "cue_master", 0, 1, 1));
    record.subsMaster = float(read.number(root.get(), "subs_master", 0, 1, 1));
    for (const QString &entry : read.text("subs").split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype at = entry.indexOf(QLatin1Char('='));
        // Refuses an entry with no equals sign or nothing before it, such as "=50". A fault left
        // by the previous entry's level also ends the loop here, and its text is kept.
        if (at <= 0 || !read.ok()) {
            read.problem = read.ok() ? QStringLiteral("the sub entry \u201c%1\u201d is not \u201cnumber=level\u201d").arg(excerpt(entry)) : read.problem;
            break;
        }
        const float level = float(read.checked(QStringView(entry).mid(at + 1), QStringLiteral("sub %1").arg(excerpt(entry.left(at))), 0, 100));
        record.subs.append({entry.left(at), level});
        if (record.subs.size() > kMaxNames) {
            read.problem = QStringLiteral("it holds more than %1 subs").arg(kMaxNames);
            break;
        }
    }
    for (const QString &entry : read.text("captured").split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!read.ok())
            break;
        const QStringList parts = entry.split(QLatin1Char(':'));
        bool channelOk = false;
        bool subindexOk = false;
        // Anything but two parts leaves both flags false and is refused below. "12:0" is accepted
        // as channel 12, subindex 0, while "0:1" is refused because channels start at 1.
        const qint64 channel = parts.size() == 2 ? parts[0].toLongLong(&channelOk) : 0;
        const qint64 subindex = parts.size() == 2 ? parts[1].toLongLong(&subindexOk) : 0;
        if (!channelOk || !subindexOk || channel < 1 || channel > kMaxSlots || subindex < 0 || subindex > kMaxSlots) {
            read.problem = QStringLiteral("the captured level \u201c%1\u201d names no channel").arg(excerpt(entry));
            break;
        }
        if (record.captured.size() >= kMaxSlots) {
            read.problem = QStringLiteral("it holds more than %1 captured levels").arg(kMaxSlots);
            break;
        }
        record.captured.append({channel, subindex});
    }
    if (read.ok())
        record.effects = read.names("effect");
    if (read.ok())
        record.sequences = read.names("sequence");
    if (const auto fade = root->oneChildWithIdent(QStringLiteral("fade")); fade && read.ok()) {
        Fade f;
        f.cueNumber = float(read.number(fade.get(), "number", -1e9, 1e9, 0));
        f.startedMs = read.number(fade.get(), "started", 0, 1e15, 0);
        if (fade->oneChildWithIdent(QStringLiteral("held_at")))
            f.heldElapsed = read.number(fade.get(), "held_at", 0, 1e7, 0);
        f.cueTime.setUp(read.number(fade.get(), "up", 0, 1e7, 0));
        f.cueTime.setDown(read.number(fade.get(), "down", 0, 1e7, 0));
        // The delays and the follow time accept -1, the value they also take when absent, because
        // bytes() writes them even then.
        f.cueTime.setUpDelay(read.number(fade.get(), "up_delay", -1, 1e7, -1));
        f.cueTime.setDownDelay(read.number(fade.get(), "down_delay", -1, 1e7, -1));
        f.cueTime.setFollowon(read.number(fade.get(), "follow", -1, 1e7, -1));
        if (read.ok())
            f.from = read.levels(fade->dataOfOneChildWithIdent(QStringLiteral("from")), QStringLiteral("the fade's start"));
        if (read.ok())
            f.to = read.levels(fade->dataOfOneChildWithIdent(QStringLiteral("to")), QStringLiteral("the fade's target"));
        // Sized to the target, so each slot number accepted below, from 1 to that size, lands
        // inside the list after 1 is taken off.
        f.atStart.assign(f.to.size(), false);
        for (const QString &slot :
             fade->dataOfOneChildWithIdent(QStringLiteral("at_start")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!read.ok())
                break;
            const double number = read.checked(slot, QStringLiteral("a slot at start"), 1, double(f.to.size()));
            if (read.ok())
                f.atStart[size_t(number) - 1] = true;
        }
        // Start and target are paired slot by slot, so lists of different lengths cannot be used:
        // 3 start levels against 2 targets refuse the whole record.
        if (read.ok() && f.from.size() != f.to.size())
            read.problem = QStringLiteral("the fade's start and target hold %1 and %2 levels")
                               .arg(f.from.size())
                               .arg(f.to.size());
        if (read.ok() && f.to.empty())
            read.problem = QStringLiteral("its fade holds no levels");
        record.fade = std::move(f);
    } else if (read.ok()) {
        record.levels = read.levels(read.text("levels"), QStringLiteral("the stage's"));
        // Every show lays out at least one slot: no levels is a damaged
        // record, not a dark stage.
        if (read.ok() && record.levels.empty())
            read.problem = QStringLiteral("it holds no levels for the stage");
    }
    if (!read.ok())
        return refuse(read.problem);
    return record;
}

} // namespace tessaline
