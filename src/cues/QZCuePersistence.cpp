// QZCue in its two stored forms: the show file's "cue" element and the keyed
// archive used for copies that leave the process.

#include "cues/QZCue.h"

#include "cues/QZCueActions.h"
#include "cues/QZCueAsciiWriter.h"
#include "cues/StoredLevels.h"
#include "foundation/CTXMLObject.h"
#include "platform/CTNumberText.h"
#include "platform/CTRTFCodec.h"
#include "platform/KeyedArchive.h"

#include <vector>

namespace tessaline {

namespace {

// The keys for the two texts and the actions serve both stored forms. The list's reader spells the
// element names out itself, so a change here must be made there too.
const QString kNumber = QStringLiteral("number");
const QString kAscii = QStringLiteral("ascii");
const QString kWhat = QStringLiteral("what");
const QString kWhen = QStringLiteral("when");
const QString kScriptPath = QStringLiteral("scriptpath");

void addRichText(CTXMLObject &root, const QString &name, const std::optional<CTAttributedString> &text)
{
    // The element is written even when the cue has no text, with an empty string in it. The
    // archive differs: it leaves the key out.
    root.addChildWithIdent(name)->setAttributedData(text.value_or(CTAttributedString()));
}

void encodeRichText(KeyedArchiver &coder, const std::optional<CTAttributedString> &text, const QString &key)
{
    // Leaving the key out is what lets decodeRichText tell a cue without text from one whose text
    // is empty.
    if (text)
        coder.encodeStringForKey(CTRTFCodec::rtfFromAttributedString(*text), key);
}

std::optional<CTAttributedString> decodeRichText(const KeyedUnarchiver &coder, const QString &key)
{
    if (!coder.containsValueForKey(key))
        return std::nullopt;
    const QString rtf = coder.decodeStringForKey(key);
    if (auto rich = CTRTFCodec::attributedStringFromRTF(rtf))
        return rich;
    // A string that does not decode as RTF is kept as plain text rather than dropped.
    return CTAttributedString(rtf);
}

} // namespace

QString QZCue::numberElementText(float number)
{
    // Seven significant digits: every float cue number reads back as itself.
    return stringWithFormat("%0.7g", double(number));
}

std::shared_ptr<CTXMLObject> QZCue::xmlObject() const
{
    // The "ascii" text carries the levels, and the exact levels are added only where there are
    // some. On reading, the exact ones must be applied after the text, as the list's reader does.
    auto root = CTXMLObject::objectWithIdent(xmlIdentString());
    root->addChildWithIdentData(kNumber, numberElementText(number()));
    root->addChildWithIdentData(kAscii, QZCueAsciiWriter::asciiStringWithOptions(*this,
                                                                                 QZCueAsciiWriter::kShowFileOptions));
    // The levels typed finer than the hex steps above give back.
    if (const QString exact = StoredLevels::exactLevelsText(*this); !exact.isNull())
        root->addChildWithIdentData(QString::fromLatin1(StoredLevels::kExactLevelsElement), exact);
    addRichText(*root, kWhat, what());
    addDataToXMLRoot(*root);
    return root;
}

void QZCue::addDataToXMLRoot(CTXMLObject &root) const
{
    addRichText(root, kWhen, when());
    const QString actionText = actionsStringRepresentation();
    // Empty actions, marks and presets, and flags that are off, get no element. The reader leaves
    // a field alone when its element is missing, so a newly made cue keeps its initial values
    // there.
    if (!actionText.isEmpty())
        root.addChildWithIdentData(kScriptPath, actionText);
    root.addChildWithIdentIfTrueBOOLData(QStringLiteral("pagebreak"), hasPageBreak());
    root.addChildWithIdentIfTrueBOOLData(QStringLiteral("block"), block());
    root.addChildWithIdentIfTrueBOOLData(QStringLiteral("only"), only());
    root.addChildWithIdentIfTrueBOOLData(QStringLiteral("actions_only"), actionsOnly());
    const QString marked = markedChannelString();
    if (!marked.isEmpty())
        root.addChildWithIdentData(QStringLiteral("marked"), marked);
    if (!m_presets.isEmpty()) {
        // One "g" for each preset, in the cue's order; readPresets takes them back one by one.
        auto presets = root.addChildWithIdent(QStringLiteral("presets"));
        for (const QString &preset : m_presets)
            presets->addChildWithIdentData(QStringLiteral("g"), preset);
    }
}

// The keys here must match those read by the constructor from an archive. That constructor hands
// the whole archive to QZCueTime instead of reading the times itself, so the time keys are not
// spelled out there.
void QZCue::encodeWithCoder(KeyedArchiver &coder) const
{
    coder.encodeFloatForKey(number(), QStringLiteral("num"));
    coder.encodeDoubleForKey(up(), QStringLiteral("ut"));
    coder.encodeDoubleForKey(upDelay(), QStringLiteral("udt"));
    coder.encodeDoubleForKey(down(), QStringLiteral("dt"));
    coder.encodeDoubleForKey(downDelay(), QStringLiteral("ddt"));
    coder.encodeDoubleForKey(followon(), QStringLiteral("ft"));
    coder.encodeFloatForKey(link(), QStringLiteral("lk"));
    // The channels are stored as objects in order, not as level text. Their place in the array is
    // their channel number less one, so the order must be kept.
    coder.encodeArrayOfObjectsForKey(channels(), QStringLiteral("chans"));
    encodeRichText(coder, what(), kWhat);
    encodeRichText(coder, when(), kWhen);
    const QString actionText = actionsStringRepresentation();
    // Tests for null, not for empty: an empty text that is not null is still stored, unlike in the
    // show file.
    if (!actionText.isNull())
        coder.encodeStringForKey(actionText, kScriptPath);
    coder.encodeBoolForKey(hasPageBreak(), QStringLiteral("pagebreak"));
    coder.encodeBoolForKey(block(), QStringLiteral("block"));
    coder.encodeBoolForKey(only(), QStringLiteral("only"));
    if (!m_parts.isEmpty()) {
        // The archiver takes values that encode themselves; the cue holds its parts shared.
        struct PartEntry
        {
            // A borrowed pointer is enough, because the cue's own list keeps the parts alive until
            // the encoding below is done.
            const QZPart *part;
            void encodeWithCoder(KeyedArchiver &nested) const { part->encodeWithCoder(nested); }
        };
        std::vector<PartEntry> parts;
        for (const auto &part : m_parts)
            parts.push_back({part.get()});
        coder.encodeArrayOfObjectsForKey(parts, QStringLiteral("parts"));
    }
    if (hasPresets())
        coder.encodeStringArrayForKey(m_presets, QStringLiteral("presets"));
}

// Starts with an actions object of its own, so that a cue from an archive without actions still
// has one; it is replaced below when the key is there.
QZCue::QZCue(const KeyedUnarchiver &coder) : m_actions(QZCueActions::cueActions())
{
    m_number = coder.decodeFloatForKey(QStringLiteral("num"));
    m_qtime = QZCueTime(coder);
    m_link = coder.decodeFloatForKey(QStringLiteral("lk"));
    // Appends in archive order, which gives each channel back its index.
    for (const KeyedUnarchiver &channel : coder.nestedArchivesForKey(QStringLiteral("chans")))
        m_channels.write().emplace_back(channel);
    m_what = decodeRichText(coder, kWhat);
    m_when = decodeRichText(coder, kWhen);
    if (coder.containsValueForKey(kScriptPath))
        m_actions = QZCueActions::cueActionsWithString(coder.decodeStringForKey(kScriptPath));
    m_pagebreak = coder.decodeBoolForKey(QStringLiteral("pagebreak"));
    m_block = coder.decodeBoolForKey(QStringLiteral("block"));
    m_only = coder.decodeBoolForKey(QStringLiteral("only"));
    m_presets = coder.decodeStringArrayForKey(QStringLiteral("presets"));
    // Parts are built anew from the archive, so the copy shares none with the cue it was made
    // from.
    for (const KeyedUnarchiver &part : coder.nestedArchivesForKey(QStringLiteral("parts")))
        m_parts.append(std::make_shared<QZPart>(part));
}

} // namespace tessaline
