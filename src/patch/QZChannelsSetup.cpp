/*
 * Keeps the channels of a patch as an ordered list of templates and carries lookups, address
 * edits, DMX output, XML and text exports over that list. A channel's number is its position plus
 * one. makeSubchannelRefs has each template build its slots, numbers the slots through all
 * channels and flattens them into an output table; the level pass then turns an array with one
 * level per slot into DMX bytes. Once the slots change, the table is out of date and the pass
 * walks the templates until makeSubchannelRefs runs again. Patching methods take the recursive
 * m_lock, so they may call one another.
 */
#include "patch/QZChannelsSetup.h"

#include "foundation/CTLog.h"
#include "foundation/CTTextConversions.h"
#include "foundation/CTXMLObject.h"
#include "foundation/QZStringUtilities.h"
#include "patch/EverySucceeds.h"
#include "patch/QZAddressRowArray.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelSummaryRow.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"
#include "patch/QZSubindexRef.h"
#include "patch/QZSubindexSubchannelsRef.h"
#include "platform/CTNumberText.h"

#include <algorithm>
#include <cstring>

namespace tessaline {

namespace {

const QString kChannelsSetupElement = QStringLiteral("channels_setup");
const QString kChannelsElement = QStringLiteral("channels");
const QString kChanElement = QStringLiteral("chan");

using Lock = std::lock_guard<std::recursive_mutex>;

// Channel numbers count from 1, so 0 is refused here and stays free to mean "no channel" or "size
// from the file" elsewhere.
bool isChannelNumber(qint64 number)
{
    return number >= 1 && number <= QZChannelsSetup::kMaximumChannels;
}

// Unlike isChannelNumber this lets 0 through, since a patch may be empty: -3 becomes 0, and a
// count above the maximum becomes the maximum.
qint64 clampChannelCount(qint64 count)
{
    return std::clamp<qint64>(count, 0, QZChannelsSetup::kMaximumChannels);
}

// Out-of-range and NaN levels never wrap into another byte value.
double clampPercent(double percent)
{
    // Written as a negated comparison because NaN fails every comparison: "percent <= 0.0" would
    // let NaN through to the byte conversion, while this form turns it into 0.
    if (!(percent > 0.0))
        return 0.0;
    return percent > 100.0 ? 100.0 : percent;
}

} // namespace

// Static, so one switch holds for every setup in the program; a copy or a freshly imported patch
// follows the same park state.
QZStoredSwitch QZChannelsSetup::s_parkEnabled{"MASTER_PARK_ENABLED"};

// The pass's running address use: the highest index written so far and the pages touched.
struct QZChannelsSetup::AddressUse
{
    // A zero-based array index, not an address. It starts at 0, so a pass that writes nothing
    // looks the same here as one that wrote only address 1; the mask tells the two apart.
    qint64 highest = 0;
    // One bit for each universe, lowest universe in bit 0.
    quint32 mask = 0;

    // The index must be non-negative and its universe below 32, or the shift is undefined;
    // writeFields checks the array bounds before it calls this. Index 0 sets bit 0, and index
    // kAddressesPerUniverse is the first to set bit 1.
    void record(qint64 index)
    {
        if (index > highest)
            highest = index;
        mask |= quint32(1) << (index / kAddressesPerUniverse);
    }
};

QZChannelsSetup::QZChannelsSetup() = default;
QZChannelsSetup::~QZChannelsSetup() = default;

// ---------------------------------------------------------------- creation and size

std::shared_ptr<QZChannelsSetup> QZChannelsSetup::channelsSetup()
{
    return std::make_shared<QZChannelsSetup>();
}

// The new setup starts without channels. A count from 1 to the maximum fixes its size, 0 leaves
// the size to the number of elements in the file, and any other value leaves it empty, so that no
// element finds a template to fill.
std::shared_ptr<QZChannelsSetup> QZChannelsSetup::channelsSetupWithXMLObject(const CTXMLObject &element,
                                                                             qint64 channels, qint64 importMode)
{
    auto setup = channelsSetup();
    if (isChannelNumber(channels))
        setup->setNumberOfChannels(channels);
    setup->setupWithXMLObjectChannelsImportMode(element, channels, importMode);
    return setup;
}

// Each template is copied and added through addChannelTemplate, which makes the new setup its
// owner. The slot total and the output table are not carried over, so the copy needs its own
// makeSubchannelRefs before it can give levels.
std::shared_ptr<QZChannelsSetup> QZChannelsSetup::copy() const
{
    Lock lock(m_lock);
    auto setup = channelsSetup();
    for (const auto &channel : m_templates)
        setup->addChannelTemplate(channel->copy());
    return setup;
}

// Has to run for each template that enters m_templates: it sets the owner and reports the slot
// change that puts the output table out of date. Placing the template in the list is left to the
// caller.
void QZChannelsSetup::adoptTemplate(const std::shared_ptr<QZChannelTemplate> &channel)
{
    channel->setOwner(this);
    slotsChanged();
}

// The template is adopted but not yet in the list; callers insert it themselves, at the end or at
// a given position.
std::shared_ptr<QZChannelTemplate> QZChannelsSetup::newChannel()
{
    auto channel = std::make_shared<QZChannelTemplate>();
    adoptTemplate(channel);
    return channel;
}

// A null template is ignored, and a full patch drops the new one with only a log line, so a caller
// that must know has to compare numberOfChannels before and after.
void QZChannelsSetup::addChannelTemplate(const std::shared_ptr<QZChannelTemplate> &channel)
{
    if (!channel)
        return;
    Lock lock(m_lock);
    if (numberOfChannels() >= kMaximumChannels) {
        CTLog::log(QStringLiteral("patch: no channel beyond %1 is added").arg(kMaximumChannels));
        return;
    }
    adoptTemplate(channel);
    m_templates.push_back(channel);
}

std::shared_ptr<QZChannelTemplate> QZChannelsSetup::insertNewChannelAt(qint64 index)
{
    Lock lock(m_lock);
    // An index equal to the number of channels is allowed and appends. Inserting at index 2 makes
    // the new template channel 3 and moves the old channel 3 and those after it up by one number.
    if (index < 0 || index > numberOfChannels() || numberOfChannels() >= kMaximumChannels)
        return nullptr;
    auto channel = newChannel();
    m_templates.insert(m_templates.begin() + index, channel);
    return channel;
}

// Later channels move down by one number, since the number is only the position. Anything that
// keeps channel numbers outside this list has to be adjusted by the caller.
void QZChannelsSetup::removeChannelAt(qint64 index)
{
    Lock lock(m_lock);
    if (index < 0 || index >= numberOfChannels())
        return;
    // Others may still hold this shared template after it leaves the list, so its link back to
    // this setup is cut before it is erased.
    m_templates[size_t(index)]->setOwner(nullptr);
    m_templates.erase(m_templates.begin() + index);
    slotsChanged();
}

bool QZChannelsSetup::replaceChannelTemplateAtIndex(qint64 index, const std::shared_ptr<QZChannelTemplate> &channel)
{
    Lock lock(m_lock);
    if (!channel || index < 0 || index >= numberOfChannels())
        return false;
    // The old owner is cleared before the new template is adopted. The order matters when both are
    // the same object: the other way round, it would stay in the list without an owner.
    m_templates[size_t(index)]->setOwner(nullptr);
    adoptTemplate(channel);
    m_templates[size_t(index)] = channel;
    return true;
}

// Rebuilds the whole list: channels that stay are replaced by copies, so template pointers fetched
// earlier no longer belong to the patch, even when the count is unchanged. Going from 3 to 5 gives
// copies of channels 1 to 3 and two new templates; going from 5 to 3 drops the last two.
void QZChannelsSetup::setNumberOfChannels(qint64 count)
{
    count = clampChannelCount(count);
    // Declared outside the locked block on purpose: after the swap it holds the old templates, and
    // they are released at the end of the method, when the lock taken here is already gone.
    Templates fresh;
    fresh.reserve(size_t(count));
    {
        Lock lock(m_lock);
        for (qint64 n = 0; n < count; ++n) {
            auto channel = n < numberOfChannels() ? m_templates[size_t(n)]->copy()
                                                  : std::make_shared<QZChannelTemplate>();
            adoptTemplate(channel);
            fresh.push_back(std::move(channel));
        }
        // Only the old templates lose their owner; their copies were adopted in the loop above.
        // This must come before the swap, while m_templates still names the old ones.
        for (const auto &old : m_templates)
            old->setOwner(nullptr);
        m_templates.swap(fresh);
    }
}

// Adds empty templates at the end and leaves the existing ones in place, unlike
// setNumberOfChannels, which replaces them with copies. It never shrinks the patch. It takes no
// lock itself: the callers here already hold m_lock. The clamp also makes sure the loop ends.
void QZChannelsSetup::growToNumberOfChannels(qint64 count)
{
    count = clampChannelCount(count);
    while (numberOfChannels() < count)
        m_templates.push_back(newChannel());
}

// Sizes the patch only while it has no channels, and answers whether it did. The check and the
// sizing share one lock, so two callers cannot both find the list empty.
bool QZChannelsSetup::initializeNumberOfChannels(qint64 count)
{
    Lock lock(m_lock);
    if (!m_templates.empty())
        return false;
    setNumberOfChannels(count);
    return true;
}

// ---------------------------------------------------------------- lookup

qint64 QZChannelsSetup::numberOfChannelTemplate(const QZChannelTemplate *channel) const
{
    // Compares pointers, not contents, so a copy of a channel is not found. The answer is the
    // number counted from 1, which leaves 0 for a template that is not in this patch.
    for (size_t i = 0; i < m_templates.size(); ++i)
        if (m_templates[i].get() == channel)
            return qint64(i) + 1;
    return 0;
}

// The gate for the lookups by number: a number below 1 or past the end gives nullptr, and the
// callers turn that into their own "nothing" value.
std::shared_ptr<QZChannelTemplate> QZChannelsSetup::channelTemplateForNumber(qint64 number) const
{
    if (number < 1 || number > numberOfChannels())
        return nullptr;
    return m_templates[size_t(number - 1)];
}

std::shared_ptr<QZChannelTemplate> QZChannelsSetup::channelTemplateForChannelString(const QString &text) const
{
    const QPointF decoded = QZStringUtilities::decodeChannelProperty(text);
    const double channel = decoded.x();
    // The range is checked on the double, before the cast, because converting NaN or a huge value
    // to qint64 is undefined. The negated form also refuses NaN.
    if (!(channel >= 1.0 && channel <= double(kMaximumChannels)))
        return nullptr;
    return channelTemplateForNumber(qint64(channel));
}

std::shared_ptr<QZSubchannel> QZChannelsSetup::subchannelForNumberSubindex(qint64 number, qint64 subindex) const
{
    const auto channel = channelTemplateForNumber(number);
    return channel ? channel->subchannelForSubindex(subindex) : nullptr;
}

QList<std::shared_ptr<QZSubchannel>> QZChannelsSetup::allSubchannelsForNumberSubindex(qint64 number,
                                                                                     qint64 subindex) const
{
    const auto channel = channelTemplateForNumber(number);
    return channel ? channel->allSubchannelsForSubindex(subindex) : QList<std::shared_ptr<QZSubchannel>>();
}

// With create set, a number past the end first grows the patch up to it: asking for channel 50 in
// a patch of 10 adds 40 templates. Without create the patch keeps its size and a missing channel
// gives nullptr. The text gives the channel in x and the subindex in y.
std::shared_ptr<QZSubchannel> QZChannelsSetup::subchannelForStringInPartCreateKey(const QString &channelText,
                                                                                  qint64 part, bool create,
                                                                                  const QString &key)
{
    const QPointF decoded = QZStringUtilities::decodeChannelProperty(channelText);
    if (!(decoded.x() >= 1.0 && decoded.x() <= double(kMaximumChannels)))
        return nullptr;
    const qint64 number = qint64(decoded.x());
    // One lock covers the growth, the lookup and the creation, so the channel just added cannot be
    // removed in between by another method that takes the lock.
    Lock lock(m_lock);
    if (number > numberOfChannels() && create)
        growToNumberOfChannels(number);
    const auto channel = channelTemplateForNumber(number);
    if (!channel)
        return nullptr;
    return channel->subchannelForSubindexPartCreateKey(qint64(decoded.y()), part, create, key);
}

std::shared_ptr<QZChannelPart> QZChannelsSetup::partForChannelNumberPartCreate(qint64 number, qint64 part,
                                                                               bool create)
{
    // Checked before growing: growToNumberOfChannels clamps its count, so a number above the
    // maximum would otherwise fill the patch to its limit and still find no channel.
    if (!isChannelNumber(number))
        return nullptr;
    Lock lock(m_lock);
    if (number > numberOfChannels() && create)
        growToNumberOfChannels(number);
    const auto channel = channelTemplateForNumber(number);
    return channel ? channel->partForNumberCreate(part, create) : nullptr;
}

std::shared_ptr<QZChannelPart> QZChannelsSetup::partForAnyChannelNumberPartCreate(qint64 number, qint64 part,
                                                                                  bool create)
{
    // The patch never grows past its 2048 channels, so this is the same lookup.
    return partForChannelNumberPartCreate(number, part, create);
}

std::shared_ptr<QZChannelPart> QZChannelsSetup::partForChannelNumberSubindex(qint64 number, qint64 subindex) const
{
    if (!isChannelNumber(number))
        return nullptr;
    const auto channel = channelTemplateForNumber(number);
    return channel ? channel->partForSubindex(subindex) : nullptr;
}

std::shared_ptr<QZChannelPart> QZChannelsSetup::existingPartForChannelNumberTypeNameBaseAddress(
    qint64 number, const QString &typeName, qint64 baseAddress) const
{
    const auto channel = channelTemplateForNumber(number);
    return channel ? channel->existingPartForChannelNumberTypeNameBaseAddress(number, typeName, baseAddress)
                   : nullptr;
}

// Gives the first channel that knows the address. The second value in the result is the zero-based
// position of the channel, not its number: a hit in channel 1 carries 0.
// fillSubindexRefArrayInitialAddressSize passes position plus one instead.
std::shared_ptr<QZSubindexRef> QZChannelsSetup::channelAndSubindexForAddress(qint64 address) const
{
    for (size_t i = 0; i < m_templates.size(); ++i) {
        const qint64 subindex = m_templates[i]->subindexForAddress(address);
        if (subindex != kNotFound)
            return std::make_shared<QZSubindexRef>(subindex, qint64(i));
    }
    return nullptr;
}

// The position of a subindex in the level array that the output pass reads: the slots of the
// channels before it plus the slot inside its own channel. With 3 slots in channel 1 and 1 in
// channel 2, the first slot of channel 3 is index 4.
qint64 QZChannelsSetup::outputIndexForChannelSubindex(qint64 channel, qint64 subindex) const
{
    const auto target = channelTemplateForNumber(channel);
    if (!target)
        return kNotFound;
    const qint64 slot = target->subchannelRefIndexForSubindex(subindex);
    if (slot == kNotFound || slot < 0)
        return kNotFound;
    qint64 before = 0;
    // Must count slots exactly as rebuildOutputTable does, over all earlier channels in list
    // order, or a level would land on another channel's slot.
    for (qint64 n = 0; n < channel - 1; ++n)
        before += m_templates[size_t(n)]->numberOfSubchannelRefs();
    return before + slot;
}

bool QZChannelsSetup::hasPatchForNumberSubindex(qint64 number, qint64 subindex) const
{
    const auto channel = channelTemplateForNumber(number);
    return channel && channel->hasPatchForSubindex(subindex);
}

// ---------------------------------------------------------------- patch-table rows

qint64 QZChannelsSetup::totalNumberOfChannelsParts() const
{
    qint64 rows = 0;
    for (const auto &channel : m_templates)
        rows += channel->numberOfChannelsParts();
    return rows;
}

// Walks the channels and takes each one's row count off the row until the rest falls inside a
// channel. With 1 row in channel 1 and 2 in channel 2, row 2 becomes 1 after the first channel and
// names the second row of channel 2.
std::shared_ptr<QZChannelPart> QZChannelsSetup::partForRow(qint64 row) const
{
    if (row < 0)
        return nullptr;
    for (const auto &channel : m_templates) {
        const qint64 rows = channel->numberOfChannelsParts();
        // The row count and the part count are separate questions to the template: a row that
        // belongs to a channel without parts gives nullptr here, while channelNumberForRow still
        // names the channel.
        if (row < rows)
            return channel->numberOfParts() > 0 ? channel->partForPartRowIndex(row) : nullptr;
        row -= rows;
    }
    return nullptr;
}

// Uses the same walk as partForRow, so both agree on which channel a row belongs to. A row below 0
// or past the end gives -1.
qint64 QZChannelsSetup::channelNumberForRow(qint64 row) const
{
    if (row < 0)
        return -1;
    for (size_t i = 0; i < m_templates.size(); ++i) {
        const qint64 rows = m_templates[i]->numberOfChannelsParts();
        if (row < rows)
            return qint64(i) + 1;
        row -= rows;
    }
    return -1;
}

qint64 QZChannelsSetup::rowIndexForSearchStringStartIndex(const QString &text, qint64 start) const
{
    const qint64 total = totalNumberOfChannelsParts();
    if (start >= total)
        return kNotFound;
    qint64 row = 0;
    for (const auto &channel : m_templates) {
        const qint64 rows = channel->numberOfChannelsParts();
        // The row advances in the loop header, so skipped rows and rows of channels without parts
        // still count. The result is therefore a row of the whole table that partForRow accepts.
        for (qint64 r = 0; r < rows; ++r, ++row) {
            if (row < start || channel->numberOfParts() == 0)
                continue;
            const auto part = channel->partForPartRowIndex(r);
            if (part && part->matchesSearchString(text))
                return row;
        }
    }
    return kNotFound;
}

void QZChannelsSetup::addToAddressRows(QZAddressRowArray &rows) const
{
    // One running row goes through all channels in order; each template is handed the same
    // variable, so its rows can follow those of the channel before it.
    qint64 row = 0;
    for (const auto &channel : m_templates)
        channel->addToAddressRowsRow(rows, row);
}

// ---------------------------------------------------------------- patching

bool QZChannelsSetup::patchAddressStringToSubchannel(const QString &addressText, const QZSubchannel *subchannel)
{
    qint64 address = 0;
    double level = 100.0;
    QZStringUtilities::decodeAddressLevelStringAddressLevel(addressText, address, level);
    Lock lock(m_lock);
    // The setup does not look up which channel holds the subchannel: the pointer is offered to the
    // templates, and the combined answer comes from everySucceeds.
    return everySucceeds(m_templates, [&](const auto &channel) {
        return channel->patchAddressLevelToSubchannel(address, level, subchannel);
    });
}

bool QZChannelsSetup::patchBaseAddressToSubchannel(qint64 address, const QZSubchannel *subchannel)
{
    Lock lock(m_lock);
    return everySucceeds(m_templates,
                         [&](const auto &channel) { return channel->patchAddressToSubchannel(address, subchannel); });
}

bool QZChannelsSetup::patchAddressStringExclusivelyToSubchannel(const QString &addressText,
                                                                const QZSubchannel *subchannel)
{
    // Read once here, not once for every part of the patch.
    qint64 address = 0;
    double level = 100.0;
    QZStringUtilities::decodeAddressLevelStringAddressLevel(addressText, address, level);
    Lock lock(m_lock);
    return everySucceeds(m_templates, [&](const auto &channel) {
        return channel->patchAddressExclusivelyLevelToSubchannel(address, level, subchannel);
    });
}

// Patches one line of channel, address and level texts. A subindex in the fine range is not a
// subchannel of its own: it changes its coarse partner and returns. Any other subindex is looked
// up, created together with missing channels when needed, and then patched exclusively.
void QZChannelsSetup::doPatchChannelDimmerLevel(const QString &channelText, const QString &addressText,
                                                const QString &levelText)
{
    const QPointF decoded = QZStringUtilities::decodeChannelProperty(channelText);
    if (!(decoded.x() >= 1.0))
        return;
    // A channel above the maximum is cut to maximum plus one before the cast, so that a huge
    // number cannot overflow. No template has that number, and the creating lookup below refuses
    // the text as well, so such a line changes nothing.
    const qint64 number = decoded.x() > double(kMaximumChannels) ? kMaximumChannels + 1 : qint64(decoded.x());
    const qint64 subindex = qint64(decoded.y());
    Lock lock(m_lock);
    if (subindex >= QZFirstFineSubindex && subindex <= QZLastFineSubindex) {
        if (const auto coarse = subchannelForNumberSubindex(number, subindex - QZFineSubindexOffset)) {
            // A fine line implies 16-bit output, so the coarse parameter becomes wide even when
            // the address in the line is of no use. When no coarse subchannel exists, the line has
            // no effect and nothing is created.
            coarse->setResolution(2);
            // The fine byte where the line puts it, when that is not the
            // next address.
            qint64 fine = 0;
            double level = 100.0;
            QZStringUtilities::decodeAddressLevelStringAddressLevel(addressText, fine, level);
            // Needs two real, different addresses: with coarse at 10 and fine at 15 the offset
            // becomes 5. A coarse parameter that is not yet patched keeps the offset it had, so
            // its own line has to come before the fine one.
            if (coarse->address() > 0 && fine > 0 && fine != coarse->address())
                coarse->setFineOffset(fine - coarse->address());
        }
        return;
    }
    auto subchannel = subchannelForNumberSubindex(number, subindex);
    if (!subchannel)
        subchannel = subchannelForStringInPartCreateKey(channelText, -1, true,
                                                        QZSubindexList::keyForStandardSubindex(subindex));
    if (!subchannel)
        return;
    // The level is joined to the address as "address@level", because the exclusive patch method
    // decodes both from one text. Without a level text the address text goes in as it is,
    // including a level it may already carry.
    const QString text = levelText.isEmpty() ? addressText : addressText + QLatin1Char('@') + levelText;
    patchAddressStringExclusivelyToSubchannel(text, subchannel.get());
}

// The answer of the template is passed on; 0 also stands for a channel that is not in the patch.
qint64 QZChannelsSetup::patchChannelPartToAddressLevel(qint64 channel, const QString &part, qint64 address,
                                                       const QString &levelText)
{
    Lock lock(m_lock);
    const auto target = channelTemplateForNumber(channel);
    return target ? target->patchPartToAddressLevel(part, address, levelText) : 0;
}

void QZChannelsSetup::clearAddressesForPart(qint64 channel, const QString &part)
{
    Lock lock(m_lock);
    if (const auto target = channelTemplateForNumber(channel))
        target->clearAddressesForPart(part);
}

void QZChannelsSetup::unpatchAddress(qint64 address)
{
    Lock lock(m_lock);
    for (const auto &channel : m_templates)
        channel->unpatchAddress(address);
}

void QZChannelsSetup::clearPatch()
{
    Lock lock(m_lock);
    for (const auto &channel : m_templates)
        channel->clearPatch();
}

void QZChannelsSetup::unpatchAll()
{
    Lock lock(m_lock);
    for (const auto &channel : m_templates)
        channel->clearAddresses();
}

// Each template gets its own channel number and decides what to patch from it; numbers start at 1,
// as addresses do.
void QZChannelsSetup::patchOneToOne()
{
    Lock lock(m_lock);
    for (size_t i = 0; i < m_templates.size(); ++i)
        m_templates[i]->patchOneToOneForChannelNumber(qint64(i) + 1);
}

bool QZChannelsSetup::checkForConflictsWithAddressOfSubchannel(qint64 address, const QZSubchannel *subchannel) const
{
    for (const auto &channel : m_templates)
        if (channel->checkPatchOfSubchannel(address, subchannel))
            return true;
    return false;
}

// An empty result means no channel reported an error. Each report follows a heading with the
// channel number, and isNull rather than isEmpty decides, so a template can report an empty but
// non-null text and still get its heading.
QString QZChannelsSetup::checkPatch() const
{
    QString errors;
    for (size_t i = 0; i < m_templates.size(); ++i) {
        const QString error = m_templates[i]->checkPatch();
        if (!error.isNull())
            errors += stringWithFormat("Patch error channel %lli:\n", qint64(i) + 1) + error;
    }
    return errors;
}

// Has to run after changes to the slots and before the output pass can use the table again. The
// templates build their slots first, because rebuildOutputTable reads those lists. The total
// limits how many levels a pass reads, and the new patch generation lets the slot warning be given
// once more.
qint64 QZChannelsSetup::makeSubchannelRefs()
{
    Lock lock(m_lock);
    qint64 total = 0;
    for (const auto &channel : m_templates)
        total += channel->makeSubchannelRefs();
    m_numberOfSubchannelRefs = total;
    ++m_patchGeneration;
    rebuildOutputTable();
    return total;
}

// Flattens channels, slots and subchannels into one list, so that a pass runs over contiguous
// entries instead of following pointers. A slot with several subchannels gives several entries
// with the same slot number, and they all receive the same level.
void QZChannelsSetup::rebuildOutputTable()
{
    // Read before the walk: a change made during it leaves the table out of date.
    const quint64 generation = m_slotsGeneration.load(std::memory_order_relaxed);
    const quint64 edits = QZPatchElement::outputFieldsEdits();
    std::vector<OutputEntry> table;
    // The table entries keep raw pointers; this parallel list owns the subchannels behind them, so
    // a channel removed from the patch cannot leave an entry dangling before the next rebuild.
    std::vector<std::shared_ptr<const QZSubchannel>> held;
    table.reserve(m_outputTable.size());
    held.reserve(m_outputTable.size());
    qint64 start = 0;
    for (const auto &channel : m_templates) {
        const auto &slots = channel->subchannelrefs();
        const qint64 intensityIndex = channel->intensityIndex();
        // Turned into a position in the whole level array, so that the pass needs no channel
        // start: a channel starting at slot 4 with its intensity at 1 stores 5. A channel without
        // an intensity slot stores -1.
        const qint64 intensitySlot = intensityIndex >= 0 ? start + intensityIndex : -1;
        for (qint64 k = 0; k < qint64(slots.size()); ++k) {
            for (const auto &subchannel : slots[k]->subchannels()) {
                table.push_back({start + k, intensitySlot, subchannel.get(), OutputFields::of(*subchannel)});
                held.push_back(subchannel);
            }
        }
        start += qint64(slots.size());
    }
    // Table and owners are replaced together, so the raw pointers are covered by the list beside
    // them. The old contents are released when the method returns.
    m_outputTable.swap(table);
    m_outputTableSubchannels.swap(held);
    m_outputTableGeneration = generation;
    m_outputFieldsEdits = edits;
}

// Copies address, park, level and the other output fields again when the edit count has moved. The
// slot numbers are left alone, so this is enough for edits to values but not for added or removed
// slots; those need a rebuild.
void QZChannelsSetup::refreshOutputFields() const
{
    // Read before the copies: an edit made meanwhile moves the count again.
    const quint64 edits = QZPatchElement::outputFieldsEdits();
    if (edits == m_outputFieldsEdits)
        return;
    for (OutputEntry &entry : m_outputTable)
        entry.fields = OutputFields::of(*entry.subchannel);
    m_outputFieldsEdits = edits;
}

// The rebuild stored the slot generation it read before its walk; any later change makes the two
// differ, and the output pass then leaves the table alone.
bool QZChannelsSetup::outputTableIsCurrent() const
{
    return m_outputTableGeneration == m_slotsGeneration.load(std::memory_order_relaxed);
}

// True when the patch has more slots than the given capacity, and only once for each
// makeSubchannelRefs, so that a caller running every frame does not repeat its warning. With 300
// slots and a capacity of 256, the first call gives true and later ones false until the slots are
// made again.
bool QZChannelsSetup::takeSlotLimitWarning(qint64 capacity)
{
    if (capacity >= m_numberOfSubchannelRefs)
        return false;
    quint64 warned = m_slotLimitWarnedGeneration.load(std::memory_order_relaxed);
    if (warned == m_patchGeneration)
        return false;
    // Of several callers that read the same old generation, only one wins the exchange and gets
    // true; for the others the value has already changed and the call gives false.
    return m_slotLimitWarnedGeneration.compare_exchange_strong(warned, m_patchGeneration);
}

// ---------------------------------------------------------------- selection

void QZChannelsSetup::unhilightAllChannelTemplates()
{
    for (const auto &channel : m_templates)
        channel->setHighlight(false);
}

bool QZChannelsSetup::highlightForChannelAtNumber(qint64 number) const
{
    const auto channel = channelTemplateForNumber(number);
    return channel && channel->highlight();
}

void QZChannelsSetup::setHighlightForChannelAtNumber(bool highlight, qint64 number)
{
    if (const auto channel = channelTemplateForNumber(number))
        channel->setHighlight(highlight);
}

qint64 QZChannelsSetup::numberOfFirstHighlightedChannel() const
{
    for (size_t i = 0; i < m_templates.size(); ++i)
        if (m_templates[i]->highlight())
            return qint64(i) + 1;
    return kNotFound;
}

// Stops at the second highlighted channel, since the exact number does not matter.
bool QZChannelsSetup::multipleHighlightedChannels() const
{
    int count = 0;
    for (const auto &channel : m_templates)
        if (channel->highlight() && ++count >= 2)
            return true;
    return false;
}

// Joins the channel numbers with "&": channels 1, 4 and 7 give "1&4&7". No highlight gives an
// empty string that is not null.
QString QZChannelsSetup::highlightedChannelsString() const
{
    QString text = QStringLiteral("");
    for (size_t i = 0; i < m_templates.size(); ++i) {
        if (!m_templates[i]->highlight())
            continue;
        if (!text.isEmpty())
            text += QLatin1Char('&');
        text += stringFromInteger(qint64(i) + 1);
    }
    return text;
}

// With onlyHighlighted false, all channels add their subindices and the highlight is ignored. The
// list starts from subindexList(), not from emptySubindexList() as in the method below.
std::shared_ptr<QZSubindexList> QZChannelsSetup::subindexListForHighlightedChannels(bool onlyHighlighted) const
{
    auto list = QZSubindexList::subindexList();
    for (const auto &channel : m_templates)
        if (!onlyHighlighted || channel->highlight())
            channel->addSubindicesToList(*list);
    return list;
}

std::shared_ptr<QZSubindexList> QZChannelsSetup::subindexChannelListForHighlighted() const
{
    auto list = QZSubindexList::emptySubindexList();
    for (const auto &channel : m_templates)
        if (channel->highlight())
            channel->addToQZSubindexList(*list);
    return list;
}

// Gives the address to the first highlighted channel with exactly one part that takes it, then
// stops; channels with no part or several are passed over.
bool QZChannelsSetup::patchHighlightedChannelToString(const QString &addressText)
{
    const qint64 address = dmxAddressFromString(addressText);
    Lock lock(m_lock);
    for (const auto &channel : m_templates) {
        if (!channel->highlight() || channel->numberOfParts() != 1)
            continue;
        // Taken when the part now starts there: the answer of the exclusive
        // patch also counts the other channels it unpatched from there.
        const auto part = channel->partForNumberCreate(1, false);
        part->patchBaseAddressExclusively(address);
        // An address of 0 can never end the loop here, so it is handed to every highlighted
        // one-part channel, and the method then answers false.
        if (address > 0 && part->baseAddress() == address)
            return true;
    }
    return false;
}

// The first highlighted channel that defines the name decides, even when a later one has the same
// name under another subindex.
qint64 QZChannelsSetup::subindexForDefinedValueInHilightedChannels(const QString &name) const
{
    for (const auto &channel : m_templates) {
        if (!channel->highlight())
            continue;
        const qint64 subindex = channel->subindexForDefinedValue(name);
        if (subindex != kNotFound)
            return subindex;
    }
    return kNotFound;
}

// ---------------------------------------------------------------- home values and keys

double QZChannelsSetup::homeForChannelNumberSubindex(qint64 number, qint64 subindex) const
{
    const auto subchannel = subchannelForNumberSubindex(number, subindex);
    return subchannel ? subchannel->home() : 0.0;
}

QString QZChannelsSetup::homeStringForChannelNumberSubindex(qint64 number, qint64 subindex) const
{
    const auto subchannel = subchannelForNumberSubindex(number, subindex);
    return subchannel ? subchannel->homeString() : QString();
}

// Does nothing for a parameter that does not exist; neither channels nor subchannels are created
// here.
void QZChannelsSetup::setHomeForChannelNumberSubindex(double home, qint64 number, qint64 subindex)
{
    if (const auto subchannel = subchannelForNumberSubindex(number, subindex))
        subchannel->setHome(home);
}

void QZChannelsSetup::setKeyForSubindex(const QString &key, qint64 subindex)
{
    for (const auto &channel : m_templates)
        channel->setKeyForSubindex(key, subindex);
}

// ---------------------------------------------------------------- address queries

qint64 QZChannelsSetup::highestAddressForUniverseStartingAddressMaximumAddresses(qint64 start,
                                                                                  qint64 maximum) const
{
    qint64 highest = -1;
    for (const auto &channel : m_templates)
        highest = std::max(highest, channel->highestAddressForUniverseStartingAddressMaximumAddresses(start, maximum));
    return highest;
}

qint64 QZChannelsSetup::highestIntensityAddressForUniverseStartingAddressMaximumAddresses(qint64 start,
                                                                                           qint64 maximum) const
{
    qint64 highest = -1;
    for (const auto &channel : m_templates)
        highest = std::max(highest,
                           channel->highestIntensityAddressForUniverseStartingAddressMaximumAddresses(start, maximum));
    return highest;
}

// The first entry is not an unused address but the highest patched one; the gaps below it follow
// in rising order. With addresses 1, 2 and 5 patched, the result is 5, 3, 4. When no channel
// reports an address, the list holds just -1.
QList<qint64> QZChannelsSetup::listOfUnusedAddresses() const
{
    const qint64 highest = highestAddressForUniverseStartingAddressMaximumAddresses(0, kNumberOfAddresses);
    QList<qint64> marks;
    // Entry n - 1 stands for address n. The templates mark the patched ones in place, and whatever
    // is still above 0 afterwards counts as unused.
    for (qint64 a = 1; a <= highest; ++a)
        marks.append(a);
    for (const auto &channel : m_templates)
        channel->markPatchedInMutableArray(marks);
    QList<qint64> unused{highest};
    for (qint64 mark : marks)
        if (mark > 0)
            unused.append(mark);
    return unused;
}

void QZChannelsSetup::fillSubindexRefArrayInitialAddressSize(std::vector<std::shared_ptr<QZSubindexRef>> &array,
                                                            qint64 initialAddress, qint64 size) const
{
    for (size_t i = 0; i < m_templates.size(); ++i)
        m_templates[i]->fillSubindexRefArrayInitialAddressSizeChannel(array, initialAddress, size, qint64(i) + 1);
}

// Reads the slots that makeSubchannelRefs built, so it reflects the patch as of that call. Bits
// are only added to flags, never cleared, so the caller sets the starting value and may gather
// several patches. A patch with subindices 1 and 6 adds 1 and 8, which makes 9.
void QZChannelsSetup::updateSubindexListFlags(QZSubindexList &list, qint64 &flags) const
{
    for (const auto &channel : m_templates) {
        for (const auto &slot : channel->subchannelrefs()) {
            const qint64 subindex = slot->subindex();
            // The subchannels of a slot share its subindex, and the first one gives the key for
            // the slot. An empty slot is still listed, with a null key.
            const QString key = slot->subchannels().isEmpty() ? QString() : slot->subchannels().first()->key();
            QZSubindexRef ref(subindex, 0);
            ref.setKey(key);
            list.addSubindexRef(ref);
            switch (subindex) {
            case 1: flags |= 1; break;
            case 2: flags |= 2; break;
            case 4: flags |= 4; break;
            case 6: flags |= 8; break;
            case 7: flags |= 16; break;
            default: break;
            }
        }
    }
}

void QZChannelsSetup::setLevelInArrayForChannelSubindex(double level, QList<double> &array, qint64 channel,
                                                        qint64 subindex) const
{
    // Covers every subchannel with this subindex, as several parts may have one. Address 1 is
    // entry 0; an unpatched subchannel or an address beyond the array is left out, and the array
    // never grows.
    for (const auto &subchannel : allSubchannelsForNumberSubindex(channel, subindex)) {
        const qint64 index = subchannel->address() - 1;
        if (subchannel->address() >= 1 && index < array.size())
            array[index] = level;
    }
}

// ---------------------------------------------------------------- levels to DMX

quint64 QZChannelsSetup::setLevelsInArrayWithLevelArrayMaxIndex(std::uint8_t *dmx, const double *levels,
                                                                qint64 maxIndex) const
{
    // The pass writes patched addresses only, so the rest of the buffer is cleared first;
    // otherwise an address unpatched since the last pass would keep its old value.
    std::memset(dmx, 0, size_t(kNumberOfAddresses));
    // maxIndex is the number of levels offered, not the last index. The smaller of the two is an
    // exclusive end, so neither the caller's array nor the slot numbering is overrun.
    const qint64 limit = std::min(maxIndex, m_numberOfSubchannelRefs);
    // Read once, so that a switch thrown during the pass cannot park some addresses and leave
    // others free.
    const bool park = parkEnabled();
    AddressUse use;
    if (outputTableIsCurrent()) {
        refreshOutputFields();
        // The table is in slot order: the first entry at the limit ends the pass.
        for (const OutputEntry &entry : m_outputTable) {
            if (entry.slot >= limit)
                break;
            // -1 means no intensity to scale by. That holds for a channel without an intensity
            // slot, and also when the slot lies at or past the limit, where there is no level to
            // read.
            const double intensity =
                entry.intensitySlot >= 0 && entry.intensitySlot < limit ? levels[entry.intensitySlot] : -1.0;
            writeFields(entry.fields, dmx, levels[entry.slot], intensity, use, park);
        }
    } else {
        // Slower, but it reads the templates directly and gives correct slots before the table is
        // rebuilt. The limit still comes from the last makeSubchannelRefs.
        walkChannelsIntoArray(dmx, levels, limit, use, park);
    }
    // The highest index becomes a count by adding one, so a pass that wrote nothing still reports
    // a count of 1, with an empty mask.
    const quint32 count = quint32(std::min<qint64>(use.highest, kNumberOfAddresses - 1) + 1);
    return quint64(count) | (quint64(use.mask) << 32);
}

// Carries the running slot number from channel to channel, in the same order as the table, so both
// paths read the same level for the same parameter. A channel cut off at the limit returns the
// limit, and the loop stops there.
void QZChannelsSetup::walkChannelsIntoArray(std::uint8_t *dmx, const double *levels, qint64 limit, AddressUse &use,
                                            bool park) const
{
    qint64 start = 0;
    for (const auto &channel : m_templates) {
        if (start >= limit)
            break;
        start = setLevelsInArrayWithLevelArrayStartAtMaxIndexAddressUsePark(*channel, dmx, levels, start, limit,
                                                                             use, park);
    }
}

// Writes one channel whose first slot is at start, and returns the slot after the last one used,
// where the next channel begins. With start 4 and 3 slots it returns 7, or the limit when that
// comes first.
qint64 QZChannelsSetup::setLevelsInArrayWithLevelArrayStartAtMaxIndexAddressUsePark(
    const QZChannelTemplate &channel, std::uint8_t *dmx, const double *levels, qint64 start, qint64 limit,
    AddressUse &use, bool park)
{
    const auto &slots = channel.subchannelrefs();
    const qint64 intensityIndex = channel.intensityIndex();
    const double intensity =
        intensityIndex >= 0 && start + intensityIndex < limit ? levels[start + intensityIndex] : -1.0;
    qint64 k = 0;
    for (; k < qint64(slots.size()) && start + k < limit; ++k) {
        const double level = levels[start + k];
        for (const auto &subchannel : slots[k]->subchannels())
            setLevelInArrayDmxLevelIntensityAddressUseParkEnabled(*subchannel, dmx, level, intensity, use, park);
    }
    return start + k;
}

// The one place where the output fields are taken from a subchannel. The table and the direct walk
// both use it, so a field added here reaches both; a resolution of 2 is what makes a parameter
// wide.
QZChannelsSetup::OutputFields QZChannelsSetup::OutputFields::of(const QZSubchannel &sc)
{
    return {sc.address(), sc.fineOffset(), sc.park(), sc.level(), sc.externalIntensity(), sc.resolution() == 2};
}

void QZChannelsSetup::setLevelInArrayDmxLevelIntensityAddressUseParkEnabled(const QZSubchannel &sc,
                                                                           std::uint8_t *dmx, double level,
                                                                           double intensity, AddressUse &use,
                                                                           bool parkEnabled)
{
    writeFields(OutputFields::of(sc), dmx, level, intensity, use, parkEnabled);
}

// Writes the byte or bytes of one subchannel. The order of precedence is: no valid address,
// nothing; parked, the park level; otherwise the slot level, scaled and clamped. Table entries and
// the direct walk both end here.
void QZChannelsSetup::writeFields(const OutputFields &sc, std::uint8_t *dmx, double level, double intensity,
                                  AddressUse &use, bool parkEnabled)
{
    // Address 1 is array index 0, so an unpatched subchannel with address 0 gives -1 and is left
    // out by the check below.
    const qint64 i = sc.address - 1;
    if (i < 0 || i >= kNumberOfAddresses)
        return;
    // A negative park value means the subchannel is not parked; 0 is a real park level that holds
    // the address dark. With the switch off, the stored value is ignored and the normal level goes
    // out.
    if (parkEnabled && sc.park >= 0.0) {
        // A parked address holds its park level and does not count as in use.
        dmx[i] = percentToDmxByte(clampPercent(sc.park));
        return;
    }
    // The two scalings exclude each other. With external intensity and a known intensity, the
    // result is rounded to a whole percent: level 33 at intensity 50 is 16.5 and becomes 17.
    // Otherwise the subchannel's own level scales it without rounding: a patch level of 80 turns
    // 50 into 40.
    double v = level;
    if (sc.externalIntensity && intensity >= 0.0)
        v = double(roundHalfAway(level * intensity / 100.0));
    else if (sc.level < 100.0)
        v = sc.level / 100.0 * level;
    // Comes after the scaling, so that it also catches levels out of range in the caller's array.
    v = clampPercent(v);
    if (!sc.wide) {
        dmx[i] = percentToDmxByte(v);
        use.record(i);
        return;
    }
    // The value is split over two bytes, the high one at the address itself: 0x8040 puts 0x80 at
    // the address and 0x40 at the fine address.
    const quint16 w = percentToDmx16Bit(v);
    dmx[i] = std::uint8_t(w >> 8);
    qint64 recorded = i;
    // The offset may place the fine byte anywhere, even below the coarse one. Address 10 with
    // offset 5 gives indices 9 and 14, and 14 is recorded as the highest.
    const qint64 j = i + sc.fineOffset;
    // The fine byte only where it lands inside the array, whatever the file said;
    // the address use counts what was written.
    if (j >= 0 && j < kNumberOfAddresses) {
        dmx[j] = std::uint8_t(w & 0xff);
        recorded = std::max(i, j);
    }
    use.record(recorded);
}

// ---------------------------------------------------------------- park switch

void QZChannelsSetup::setParkEnabled(bool enabled)
{
    s_parkEnabled.set(enabled);
}

void QZChannelsSetup::initParkEnabled()
{
    s_parkEnabled.initFromUserDefaults();
}

void QZChannelsSetup::toggleParkEnabled()
{
    s_parkEnabled.toggle();
}

// Answers whether a park is in effect, not whether one is stored: with the switch off it is false
// whatever the subchannels hold. One parked subchannel of the subindex is enough.
bool QZChannelsSetup::hasParkForNumberSubindex(qint64 number, qint64 subindex) const
{
    if (!parkEnabled())
        return false;
    for (const auto &subchannel : allSubchannelsForNumberSubindex(number, subindex))
        if (subchannel->park() >= 0.0)
            return true;
    return false;
}

// ---------------------------------------------------------------- show file

std::shared_ptr<CTXMLObject> QZChannelsSetup::xmlObject() const
{
    auto root = CTXMLObject::objectWithIdent(kChannelsSetupElement);
    auto channels = root->addChildWithIdent(kChannelsElement);
    for (size_t i = 0; i < m_templates.size(); ++i)
        channels->adoptChild(m_templates[i]->xmlObjectWithChannelNumber(qint64(i) + 1));
    return root;
}

// Reads the "chan" elements into templates by their number. The size is settled first, because
// elements are only written into channels that already exist.
void QZChannelsSetup::setupWithXMLObjectChannelsImportMode(const CTXMLObject &element, qint64 channels,
                                                           qint64 importMode)
{
    Lock lock(m_lock);
    // A valid count resizes before anything is read, so the patch has that size even when the file
    // turns out to hold no channel elements.
    if (isChannelNumber(channels))
        setNumberOfChannels(channels);
    QList<CTXMLObject::Ptr> elements;
    if (const auto container = element.oneChildWithIdent(kChannelsElement))
        elements = container->allChildrenWithIdent(kChanElement);
    // The filter judges a channel by the address of its first part alone. It runs before the
    // sizing below, so with a count of 0 only the elements that remain are counted.
    if (importMode & kImportKeepPatchedOnly) {
        QList<CTXMLObject::Ptr> patched;
        for (const auto &chan : elements) {
            const auto parts = chan->oneChildWithIdent(QStringLiteral("parts"));
            const auto first = parts ? parts->oneChildWithIdent(QStringLiteral("part")) : nullptr;
            const auto address = first ? first->oneChildWithIdent(QStringLiteral("address")) : nullptr;
            if (address && address->integerData() > 0)
                patched.append(chan);
        }
        elements = patched;
    }
    // Nothing to read: with a count of 0 the patch keeps the channels it had instead of being
    // emptied.
    if (elements.isEmpty())
        return;
    if (channels == 0)
        setNumberOfChannels(qint64(elements.size()));
    // Bounds the work for an oversized file; elements past the maximum number of channels are not
    // looked at.
    const qsizetype readable = std::min<qsizetype>(elements.size(), kMaximumChannels);
    for (qsizetype e = 0; e < readable; ++e) {
        const auto &chan = elements[e];
        // Null when the element names a number outside the patch, and such an element is skipped
        // without stopping the rest. When two elements carry the same number, both are read into
        // the same template, in file order.
        const auto channel = channelTemplateForNumber(integerValue(chan->dataOfOneChildWithIdent(QStringLiteral("n"))));
        if (channel)
            channel->setupWithXMLObjectImportMode(*chan, importMode);
    }
}

// ---------------------------------------------------------------- exports

QString QZChannelsSetup::delimitedStringUsingCSVOldOrder(bool csv, bool oldOrder) const
{
    const QString d = csv ? QStringLiteral(",") : QStringLiteral("\t");
    QString text;
    if (!oldOrder) {
        // One header column per field of the part lines, on a line of its own.
        text += QStringLiteral("Channel") + d + QStringLiteral("Type") + d + QStringLiteral("Address") + d +
                QStringLiteral("Group") + d + QStringLiteral("Note") + d + QStringLiteral("Use\n");
    }
    for (size_t i = 0; i < m_templates.size(); ++i) {
        const QString channel = stringFromInteger(qint64(i) + 1);
        if (oldOrder)
            m_templates[i]->addOldColumnsToMutableStringWithChannelDelimiter(text, channel, d);
        else
            m_templates[i]->addToMutableStringWithChannelDelimiter(text, channel, d);
    }
    return text;
}

namespace {

// One list entry per address: " channel<address@level".
void appendPatchLines(QString &text, const QString &prefix, const QStringList &patch, const QStringList &levels,
                      int perLine, bool skipUnpatched)
{
    // Counts the entries on the current line, not the addresses passed, so skipped addresses
    // neither shorten a line nor leave a bare prefix. With 6 a line, 8 written entries give lines
    // of 6 and 2. levels must be at least as long as patch.
    int onLine = 0;
    for (qsizetype i = 0; i < patch.size(); ++i) {
        if (skipUnpatched && patch[i] == QLatin1String("0"))
            continue;
        if (onLine == 0)
            text += prefix;
        // Index i stands for address i + 1: channel 5 at index 0 with level 100 after the prefix
        // "Patch 1" reads "Patch 1 5<1@100".
        text += QLatin1Char(' ') + patch[i] + QLatin1Char('<') + stringFromInteger(qint64(i) + 1) + QLatin1Char('@') +
                levels[i];
        if (++onLine == perLine) {
            text += QLatin1Char('\n');
            onLine = 0;
        }
    }
    if (onLine > 0)
        text += QLatin1Char('\n');
}

// The text an address holds until a channel overwrites it. zero wins over the number format, since
// "0" reads the same in both.
QString initialLevelText(bool hexFormat, bool zero)
{
    if (zero)
        return QStringLiteral("0");
    return hexFormat ? QStringLiteral("Hff") : QStringLiteral("100");
}

} // namespace

// The intensity lines come first and the other parameters are added to the same text; only the
// second step uses the translations.
QString QZChannelsSetup::asciiStringWithPageHexFormatTranslationsZero(const QString &page, bool hexFormat,
                                                                       const QZChannelTranslations *translations,
                                                                       bool zero) const
{
    QString text = asciiStringWithPageHexFormatZero(page, hexFormat, zero);
    appendExtendedAsciiStringToMutableStringPageHexFormatTranslationsZero(text, page, hexFormat, translations, zero);
    return text;
}

// Lists every address up to the highest intensity address, six to a line; an address without an
// intensity is written as channel 0. Without any intensity address the text is empty.
QString QZChannelsSetup::asciiStringWithPageHexFormatZero(const QString &page, bool hexFormat, bool zero) const
{
    const qint64 highest = std::min(highestIntensityAddressForUniverseStartingAddressMaximumAddresses(-1, 0),
                                    kNumberOfAddresses);
    if (highest < 1)
        return QStringLiteral("");
    // Both lists are indexed by address minus one and must keep the same length, as the templates
    // fill them in pairs and appendPatchLines reads them side by side.
    QStringList patch(highest, QStringLiteral("0"));
    QStringList levels(highest, initialLevelText(hexFormat, zero));
    for (size_t i = 0; i < m_templates.size(); ++i)
        m_templates[i]->addPatchToArrayLevelsChannelHexFormat(patch, levels, qint64(i) + 1, hexFormat);
    QString text;
    appendPatchLines(text, QStringLiteral("Patch ") + page, patch, levels, 6, false);
    // The list holds one channel an address: a dimmer that several channels
    // share is written again for each of the others, in lines of their own.
    QStringList shared;
    for (size_t i = 0; i < m_templates.size(); ++i) {
        const QString channel = stringFromInteger(qint64(i) + 1);
        for (const auto &part : m_templates[i]->parts()) {
            const auto intensity = part->subchannelForSubindex(QZIntensitySubindex);
            const qint64 address = intensity ? intensity->address() : 0;
            // The list tells which channel won the address. With channels 3 and 7 both at address
            // 12 and 7 in the list, channel 3 gets an entry "3<12@level" here. The bounds check
            // comes before the list is read, so that an unpatched intensity cannot index it.
            if (address >= 1 && address <= highest && patch[address - 1] != channel)
                shared << channel + QLatin1Char('<') + stringFromInteger(address) + QLatin1Char('@')
                              + QZStringUtilities::stringWithLevelHexFormat(intensity->level(), hexFormat);
        }
    }
    constexpr qsizetype kPerLine = 6;
    // The last group may be shorter, as mid stops at the end of the list; with no shared dimmers
    // the loop adds nothing.
    for (qsizetype i = 0; i < shared.size(); i += kPerLine)
        text += QStringLiteral("Patch ") + page + QLatin1Char(' ') + shared.mid(i, kPerLine).join(QLatin1Char(' '))
                + QLatin1Char('\n');
    return text;
}

void QZChannelsSetup::appendExtendedAsciiStringToMutableStringPageHexFormatTranslationsZero(
    QString &text, const QString &page, bool hexFormat, const QZChannelTranslations *translations, bool zero) const
{
    // The fine byte of the highest parameter counts too, or it would be left out.
    qint64 highest = highestAddressForUniverseStartingAddressMaximumAddresses(-1, 0);
    for (const auto &channel : m_templates)
        for (const auto &part : channel->parts())
            for (const auto &subchannel : part->subchannels())
                highest = std::max(highest, subchannel->fineAddress());
    // Keeps the lists within the address range, whatever fine offset a subchannel carries.
    highest = std::min(highest, kNumberOfAddresses);
    if (highest < 1)
        return;
    QStringList patch(highest, QStringLiteral("0"));
    QStringList levels(highest, initialLevelText(hexFormat, zero));
    for (size_t i = 0; i < m_templates.size(); ++i)
        m_templates[i]->addExtendedPatchToArrayLevelsChannelTranslationsHexFormat(patch, levels, qint64(i) + 1,
                                                                                  translations, hexFormat);
    // Translations change the form of the line as well as the channels: with them the entries are
    // ordinary "Patch" lines, without them they start with "$$sPatch". Unpatched addresses are
    // skipped here, so these lines do not set to 0 what the intensity lines before them patched.
    const QString prefix = (translations ? QStringLiteral("Patch ") : QStringLiteral("$$sPatch ")) + page;
    appendPatchLines(text, prefix, patch, levels, 4, true);
}

QString QZChannelsSetup::tabDelimitedEOSLightwrightStringWithOptions(qint64 options) const
{
    // Bit 2 of the options adds three columns to the header. The same options go to the templates,
    // whose rows have to follow that choice for the columns to line up.
    QString text = (options & 2)
        ? QStringLiteral("Channel\tAddress\tDevice Type\tInstrument Type\tLabel\tColor\tPosition\tOrientation\t"
                         "beam_angle\r\n")
        : QStringLiteral("Channel\tAddress\tDevice Type\tInstrument Type\tLabel\tColor\r\n");
    for (size_t i = 0; i < m_templates.size(); ++i)
        m_templates[i]->addEOSLightwrightToMutableStringForChannelOptions(text, stringFromInteger(qint64(i) + 1),
                                                                          options);
    return text;
}

QString QZChannelsSetup::csvPatchSynchStringString() const
{
    QString text = QStringLiteral("");
    // A running index over the whole file: each template gets the next free value and returns the
    // one after its last line, so the count goes on from channel to channel.
    qint64 index = 0;
    for (size_t i = 0; i < m_templates.size(); ++i)
        index = m_templates[i]->addPatchSynchToMutableStringForChannelIndex(text, stringFromInteger(qint64(i) + 1),
                                                                            index);
    return text;
}

QList<std::shared_ptr<QZChannelSummaryRow>> QZChannelsSetup::dataRowItemsWithOwner(QZChannelSummaryOwner *owner) const
{
    QList<std::shared_ptr<QZChannelSummaryRow>> rows;
    for (const auto &channel : m_templates)
        channel->addToDataRowArrayOwner(rows, owner);
    return rows;
}

// ---------------------------------------------------------------- older multimaster form

namespace {

// The element names of the older form. Writer and reader share them, so changing one would stop
// existing files from being read.
const QString kMultimasterElement = QStringLiteral("ml_master_channels");
const QString kMultimasterChannel = QStringLiteral("mlchan");
const QString kMasterChannels = QStringLiteral("master_channels");
const QString kSrefs = QStringLiteral("srefs");
const QString kSref = QStringLiteral("sref");
const QString kNumber = QStringLiteral("number");
const QString kPatch = QStringLiteral("patch");
const QString kAddress = QStringLiteral("a");

} // namespace

// What one "chan" of the older form gives every part it reaches.
struct QZChannelsSetup::MasterChannelFields
{
    // Group, note and use stay empty when their import bit is not set, and importMasterParameter
    // writes that empty text too: leaving a bit out clears the field, it does not keep an old
    // value.
    QString group;
    QString note;
    QString use;
    // Points into the tree of the "chan" element and is not owned here, so the fields must not
    // outlive that element. Null means the channel has no table.
    const CTXMLObject *table = nullptr;
    QList<CTXMLObject::Ptr> addresses;

    static MasterChannelFields read(const CTXMLObject &chan, qint64 importMode)
    {
        MasterChannelFields fields;
        if (importMode & kImportGroup)
            fields.group = chan.dataOfOneChildWithIdent(QStringLiteral("group"));
        // The older form keeps the note text in its "color" element.
        if (importMode & kImportNote)
            fields.note = chan.dataOfOneChildWithIdent(QStringLiteral("color"));
        if (importMode & kImportUse)
            fields.use = chan.dataOfOneChildWithIdent(QStringLiteral("use"));
        if (const auto table = chan.oneChildWithIdent(QString::fromLatin1(QZDMXTable::kElement)))
            fields.table = table.get();
        if (const auto patch = chan.oneChildWithIdent(kPatch))
            fields.addresses = patch->allChildrenWithIdent(kAddress);
        return fields;
    }
};

namespace {

// A missing container gives an empty list, so callers can compare sizes and loop without asking
// first whether it exists.
QList<CTXMLObject::Ptr> childrenOf(const CTXMLObject &element, const QString &container, const QString &ident)
{
    const auto holder = element.oneChildWithIdent(container);
    return holder ? holder->allChildrenWithIdent(ident) : QList<CTXMLObject::Ptr>();
}

} // namespace

std::shared_ptr<CTXMLObject> QZChannelsSetup::multimasterXMLObject() const
{
    auto root = CTXMLObject::objectWithIdent(kMultimasterElement);
    for (size_t i = 0; i < m_templates.size(); ++i)
        root->adoptChild(multimasterXMLObjectWithChannelNumber(*m_templates[i], qint64(i) + 1));
    return root;
}

// Writes two parallel lists: "srefs" names the parameters and "master_channels" holds their
// channel data. Each part adds to both, and the import relies on the two fitting together.
std::shared_ptr<CTXMLObject> QZChannelsSetup::multimasterXMLObjectWithChannelNumber(const QZChannelTemplate &channel,
                                                                                    qint64 number)
{
    auto mlchan = CTXMLObject::objectWithIdent(kMultimasterChannel);
    mlchan->addChildWithIdentIntegerData(kNumber, number);
    auto srefs = mlchan->addChildWithIdent(kSrefs);
    auto chans = mlchan->addChildWithIdent(kMasterChannels);
    // A channel without parts still gets an entry in both lists, so that it does not appear as an
    // element with nothing in it.
    if (channel.numberOfParts() == 0) {
        QZChannelPart::addEmptyIntensityToXMLObjectChannelToXMLObject(*srefs, *chans);
        return mlchan;
    }
    for (const auto &part : channel.parts())
        part->addSubindexesToXMLObjectChannelToXMLObject(*srefs, *chans);
    if (channel.hasVirtualIntensityPart())
        mlchan->addChildWithIdentBoolData(QStringLiteral("vdim"), true);
    return mlchan;
}

// Sizes the patch by the number of elements, so a root without any leaves it with no channels.
// Each element is then placed by its own number; one without a number, or with a number beyond the
// count, is skipped.
void QZChannelsSetup::importMultimastersXMLFromRootImportMode(const CTXMLObject &root, qint64 importMode)
{
    const auto elements = root.allChildrenWithIdent(kMultimasterChannel);
    Lock lock(m_lock);
    setNumberOfChannels(qint64(elements.size()));
    for (const auto &mlchan : elements) {
        const auto number = mlchan->oneChildWithIdent(kNumber);
        if (!number)
            continue;
        if (const auto channel = channelTemplateForNumber(number->integerData()))
            importMultimasterXMLFromRootImportMode(*channel, *mlchan, importMode);
    }
}

// Picks a reading by the shape of the two lists. One and one is a single parameter, a pair
// starting with subindex 0 is two single parameters, and any other equal count is a device. Lists
// of different length cannot be matched, and nothing is imported from them.
void QZChannelsSetup::importMultimasterXMLFromRootImportMode(QZChannelTemplate &channel, const CTXMLObject &root,
                                                             qint64 importMode)
{
    const auto srefs = childrenOf(root, kSrefs, kSref);
    const auto chans = childrenOf(root, kMasterChannels, kChanElement);
    // The single form pairs the entries by position; the device form goes by the index stored in
    // each sref instead.
    if (srefs.size() == 1 && chans.size() == 1) {
        importSingleFromMasterRootSubindexObjectImportMode(channel, *chans[0], *srefs[0], importMode);
    } else if (srefs.size() == 2 && chans.size() == 2 &&
               srefs[0]->oneChildWithIdent(QString::fromLatin1(QZSubindexRef::kSubindexChild)) &&
               srefs[0]->dataOfOneChildWithIdent(QString::fromLatin1(QZSubindexRef::kSubindexChild)) ==
                   QLatin1String("0")) {
        // A dimmer with a separate intensity and one more parameter.
        importSingleFromMasterRootSubindexObjectImportMode(channel, *chans[0], *srefs[0], importMode);
        importSingleFromMasterRootSubindexObjectImportMode(channel, *chans[1], *srefs[1], importMode);
    } else if (srefs.size() == chans.size()) {
        importDeviceFromChannelObjectsSubindexObjectsImportMode(channel, chans, srefs, importMode);
    }
}

// Gives one parameter of one part its type, texts, address and table, creating the subchannel when
// the part lacks it. The part's type, group and note are set on every call, so for a part with
// several parameters the last one imported decides them.
std::shared_ptr<QZSubchannel> QZChannelsSetup::importMasterParameter(QZChannelTemplate &channel, QZChannelPart &part,
                                                                     qint64 subindex, const QString &key,
                                                                     const MasterChannelFields &fields,
                                                                     const QString &address, qint64 importMode)
{
    part.setTypeName(subindex != QZIntensitySubindex ? QStringLiteral("device") : QStringLiteral("dimmer"));
    part.setGroup(fields.group);
    part.setNote(fields.note);
    bool created = false;
    const auto subchannel = part.subchannelForSubindexCreateKeyCreated(subindex, true, QString(), &created);
    // A new subchannel changes the channel's slots, so they are made again before the address is
    // patched; an existing one leaves them as they are.
    if (created)
        channel.makeSubchannelRefs();
    if (importMode & kImportAddresses)
        patchAddressStringToSubchannel(address, subchannel.get());
    subchannel->setUse(fields.use);
    // The table is set whatever the import mode, and a channel without one clears the table the
    // subchannel had.
    subchannel->setValues(fields.table ? QZDMXTable::DMXTableWithXMLObject(*fields.table, nullptr) : nullptr);
    if (subindex != QZIntensitySubindex)
        subchannel->setKey(key);
    return subchannel;
}

void QZChannelsSetup::importSingleFromMasterRootSubindexObjectImportMode(QZChannelTemplate &channel,
                                                                         const CTXMLObject &chan,
                                                                         const CTXMLObject &sref, qint64 importMode)
{
    const qint64 subindex =
        integerValue(sref.dataOfOneChildWithIdent(QString::fromLatin1(QZSubindexRef::kSubindexChild)));
    const auto keyElement = sref.oneChildWithIdent(QString::fromLatin1(QZSubindexRef::kKeyChild));
    const QString key = keyElement ? keyElement->data() : QString();
    const MasterChannelFields fields = MasterChannelFields::read(chan, importMode);
    // Each address in the older form stands for a unit of its own, so one part is asked for per
    // address: three addresses lead to three requests, each given the same parameter. An element
    // without addresses adds nothing.
    for (const auto &address : fields.addresses) {
        const auto part = channel.partForNumberCreate(0, true);
        if (!part)
            return;
        const auto subchannel =
            importMasterParameter(channel, *part, subindex, key, fields, address->data(), importMode);
        // The part has just this one parameter, so the subchannel's address is the base address;
        // no search through offsets is needed.
        if (importMode & kImportAddresses)
            part->setBaseAddress(subchannel->address());
    }
}

// Builds parts with several parameters. Address j of every parameter belongs to part j: if one
// parameter lists addresses 1 and 21 and another 2 and 22, the first part gets 1 and 2 and the
// second 21 and 22.
void QZChannelsSetup::importDeviceFromChannelObjectsSubindexObjectsImportMode(
    QZChannelTemplate &channel, const QList<CTXMLObject::Ptr> &chans, const QList<CTXMLObject::Ptr> &srefs,
    qint64 importMode)
{
    // The longest address list decides the number of parts. A parameter with fewer addresses
    // reaches only the first parts and is missing from the others.
    qsizetype partCount = 0;
    for (const auto &chan : chans)
        partCount = std::max(partCount, childrenOf(*chan, kPatch, kAddress).size());
    QList<std::shared_ptr<QZChannelPart>> parts;
    for (qsizetype j = 0; j < partCount; ++j) {
        const auto part = channel.partForNumberCreate(0, true);
        if (!part)
            break;
        // A placeholder until importMasterParameter sets the type with the first parameter; it
        // stays on a part that no sref reaches.
        part->setTypeName(QStringLiteral("?"));
        parts.append(part);
    }
    for (const auto &element : srefs) {
        const auto ref = QZSubindexRef::subindexRefWithXMLObject(*element);
        // The index comes from the file and is used to pick from chans, so it is checked first; a
        // bad entry is skipped and the other parameters are still imported.
        if (!ref || ref->index() < 0 || ref->index() >= chans.size())
            continue;
        const qint64 subindex = ref->subindex();
        const MasterChannelFields fields = MasterChannelFields::read(*chans[ref->index()], importMode);
        for (qsizetype j = 0; j < fields.addresses.size() && j < parts.size(); ++j) {
            importMasterParameter(channel, *parts[j], subindex, ref->key(), fields, fields.addresses[j]->data(),
                                  importMode);
        }
    }
    // Done once at the end, because base address and offsets depend on all parameters of a part
    // and these arrive one sref at a time. Without address import there is nothing new to work
    // them out from.
    if (importMode & kImportAddresses)
        for (const auto &part : parts)
            part->findBaseAddressAndOffsets();
}

void QZChannelsSetup::removeFineSubchannels()
{
    Lock lock(m_lock);
    for (const auto &channel : m_templates)
        for (const auto &part : channel->parts())
            part->removeFineSubchannels();
}

void QZChannelsSetup::findBaseAddressAndOffsets()
{
    Lock lock(m_lock);
    for (const auto &channel : m_templates)
        for (const auto &part : channel->parts())
            part->findBaseAddressAndOffsets();
}

// Judges each part by the subchannels it has, so it belongs after an import has added them; run
// earlier, it would see incomplete parts.
void QZChannelsSetup::setTypeOfImportedParts()
{
    for (const auto &channel : m_templates)
        for (const auto &part : channel->parts())
            part->setTypeBasedOnSubchannels();
}

} // namespace tessaline
