// Channel data of QZCueDocument: the patch with groups, uses, colours and
// addresses imported from text, CSV, XML and plot files, and exported as
// text or XML.

#include "document/QZCueDocument.h"

#include "cues/QZAutoSubMaker.h"
#include "cues/QZCueList.h"
#include "cues/QZGroupList.h"
#include "cues/QZSubList.h"
#include "document/QZShowSettings.h"
#include "foundation/CTLog.h"
#include "foundation/CTTextConversions.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTNumberText.h"
#include "platform/CTSafeFile.h"
#include "platform/CTUserDefaults.h"

#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <functional>

namespace tessaline {

namespace {

constexpr qint64 kFineSubindexBase = 500;

bool pref(const char *key)
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

std::optional<QString> decodeUtf8File(const std::optional<QByteArray> &bytes, CTError *error)
{
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(*bytes);
    if (decoder.hasError()) {
        if (error) {
            error->localizedDescription = QStringLiteral("The file could not be read.");
            error->localizedFailureReason = QStringLiteral("The file is not UTF-8 text.");
        }
        return std::nullopt;
    }
    return text;
}

// The part takes the texts its preferences allow (an empty text changes nothing).
void importChannelPart(QZChannelPart &part, const QString &group, const QString &use, const QString &note,
                       const QString &dimmer)
{
    if (pref("import_group") && !group.isEmpty())
        part.setGroup(group);
    if (pref("import_use") && !use.isEmpty())
        part.setUse(use);
    if (pref("import_color") && !note.isEmpty())
        part.setNote(note);
    if (pref("import_patch") && !dimmer.isEmpty())
        part.patchBaseAddressExclusively(dmxAddressFromString(dimmer));
}

bool isChildTrue(const CTXMLObject &element, const QString &name)
{
    const auto child = element.oneChildWithIdent(name);
    return child && child->boolData();
}

} // namespace

qint64 QZCueDocument::findImportMode()
{
    qint64 mode = 0;
    if (pref("import_group"))
        mode |= 8;
    if (pref("import_color"))
        mode |= 16;
    if (pref("import_use"))
        mode |= 32;
    if (pref("import_patch"))
        mode |= 64;
    if (pref("import_vdim"))
        mode |= 128;
    return mode;
}

bool QZCueDocument::importChannelSummaryWithPath(const QString &path, CTError *error)
{
    const auto text = decodeUtf8File(readFileError(path, error), error);
    if (!text)
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("qzxplot"))
        return importQZXWithPath(path);
    if (suffix == QLatin1String("xml") || suffix == QLatin1String("qzchannels") || suffix == QLatin1String("qzsetup"))
        return importXMLChannelSummary(*text);
    importChannelSummary(*text);
    return true;
}

bool QZCueDocument::mergeChannelSummaryWithPath(const QString &path, CTError *error)
{
    const auto text = decodeUtf8File(readFileError(path, error), error);
    if (!text)
        return false;
    return importXMLChannelSummaryImportMode(*text, findImportMode() + 1);
}

void QZCueDocument::importChannelSummary(const QString &text)
{
    if (text.startsWith(QLatin1String("<?xml"))) {
        importXMLChannelSummary(text);
        return;
    }
    // The lines go into a copy of the patch, installed whole: the output
    // thread never reads a patch that is being changed.
    const auto setup = channelsSetup()->copy();
    const auto lines = QStringView(text).split(u'\n');
    for (QStringView line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            importChannelSummaryStringIntoSetup(line.toString(), *setup);
    }
    installImportedSetup(setup);
}

void QZCueDocument::installImportedSetup(const std::shared_ptr<QZChannelsSetup> &setup)
{
    setup->findBaseAddressAndOffsets();
    setChannelsSetupWithUndo(setup);
    finishChannelImport();
}

void QZCueDocument::importChannelSummaryString(const QString &line)
{
    const auto setup = channelsSetup()->copy();
    importChannelSummaryStringIntoSetup(line, *setup);
    installImportedSetup(setup);
}

void QZCueDocument::importChannelSummaryStringIntoSetup(const QString &line, QZChannelsSetup &setup)
{
    const QChar delimiter = line.contains(u'\t') ? u'\t' : u',';
    // A line ending in the delimiter has an empty last field.
    const QStringList fields = line.split(delimiter);
    if (fields.size() < 2)
        return;
    if (fields.size() == 5) {
        importChannelIntoSetup(setup, fields[0], fields[1], fields[2], fields[3], fields[4]);
        return;
    }
    // Otherwise the fields after the channel are those switched on, in order.
    QString values[4];
    const char *keys[4] = {"import_group", "import_use", "import_color", "import_patch"};
    qsizetype next = 1;
    for (int i = 0; i < 4; ++i) {
        if (!pref(keys[i]))
            continue;
        if (next >= fields.size())
            return;
        values[i] = fields[next++];
    }
    importChannelIntoSetup(setup, fields[0], values[0], values[1], values[2], values[3]);
}

void QZCueDocument::importChannelStringGroupUseNoteDimmer(const QString &channel, const QString &group,
                                                          const QString &use, const QString &note,
                                                          const QString &dimmer)
{
    const auto setup = channelsSetup()->copy();
    importChannelIntoSetup(*setup, channel, group, use, note, dimmer);
    installImportedSetup(setup);
}

void QZCueDocument::importChannelIntoSetup(QZChannelsSetup &setup, const QString &channel, const QString &group,
                                           const QString &use, const QString &note, const QString &dimmer)
{
    const QString trimmed = channel.trimmed();
    const qint64 number = integerValue(trimmed);
    if (number < 1 || number > QZChannelsSetup::kMaximumChannels) {
        if (!trimmed.isEmpty())
            CTLog::reportStatusLevel(QStringLiteral("Channel outside 1-2048 (ignored) ") + trimmed.left(20),
                                     StatusLevelError);
        return;
    }
    const bool patch = pref("import_patch") && !dimmer.trimmed().isEmpty();
    const qint64 address = patch ? dmxAddressFromString(dimmer.trimmed()) : 0;
    if (patch && (address < 1 || address > QZChannelsSetup::kNumberOfAddresses)) {
        CTLog::reportStatusLevel(QStringLiteral("Address outside 1-6144 (ignored) ") + dimmer.trimmed().left(20),
                                 StatusLevelError);
        return;
    }
    if (trimmed.contains(u'.')) {
        const qint64 subindex = integerValue(trimmed.section(u'.', 1));
        if (subindex < 0 || subindex > QZLastCustomSubindex + kFineSubindexBase)
            return;
        const auto part = setup.partForAnyChannelNumberPartCreate(number, 1, true);
        if (!part)
            return;
        if (subindex >= kFineSubindexBase) {
            // The fine half of a parameter: that parameter becomes 16-bit.
            if (const auto coarse = part->subchannelForSubindex(subindex - kFineSubindexBase))
                coarse->setResolution(2);
            return;
        }
        auto subchannel = part->subchannelForSubindex(subindex);
        if (!subchannel)
            subchannel = part->addSubchannelWithSubindexKey(subindex, QZSubindexList::keyForStandardSubindex(subindex));
        if (subchannel && patch)
            setup.patchBaseAddressToSubchannel(address, subchannel.get());
        importChannelPart(*part, group, subindex == 0 ? use : QString(), note, QString());
        return;
    }
    const auto part = setup.partForAnyChannelNumberPartCreate(number, 0, true);
    if (!part)
        return;
    if (part->subchannels().isEmpty()) {
        auto subchannel = part->addSubchannelWithSubindexKey(0, QString());
        if (subchannel && patch)
            setup.patchBaseAddressToSubchannel(address, subchannel.get());
    }
    importChannelPart(*part, group, use, note, patch ? QString::number(address) : QString());
}

bool QZCueDocument::importXMLChannelSummary(const QString &text)
{
    return importXMLChannelSummaryImportMode(text, findImportMode());
}

bool QZCueDocument::importXMLChannelSummaryImportMode(const QString &text, qint64 mode)
{
    const auto root = CTXMLObject::rootWithString(text);
    if (!root)
        return false;
    std::shared_ptr<QZChannelsSetup> setup;
    const bool merge = (mode & 1) || root->oneChildWithIdent(QStringLiteral("merge"));
    if (root->ident() == QLatin1String("ml_master_channels") && !(mode & 1)) {
        setup = QZChannelsSetup::channelsSetup();
        setup->importMultimastersXMLFromRootImportMode(*root, mode);
    } else if (root->ident() == QLatin1String("channels_setup") || root->ident() == QLatin1String("ml_master_channels")) {
        if (merge) {
            setup = channelsSetup()->copy();
            setup->setupWithXMLObjectChannelsImportMode(*root, setup->numberOfChannels(), mode | 1);
        } else {
            setup = QZChannelsSetup::channelsSetupWithXMLObject(*root, 0, mode);
        }
    }
    if (!setup) {
        CTLog::reportStatusLevel(QStringLiteral("Could not import XML channel summary."), StatusLevelError);
        return false;
    }
    setChannelsSetupWithUndo(setup);
    finishChannelImport();
    return true;
}

void QZCueDocument::finishChannelImport()
{
    const bool groups = pref("create_groups_on_import");
    const bool subs = pref("create_subs_on_import");
    if (groups || subs) {
        const auto maker = QZAutoSubMaker::subMakerWithChannelsSetup(channelsSetup().get());
        if (groups)
            setGroupsWithUndo(maker->makeGroupListWithOwner(this));
        if (subs)
            setSubsWithUndo(maker->makeSubListWithOwner(this));
    }
    updateSubBuffer();
    sendCurrentCueToDMXInterface();
}

bool QZCueDocument::importQZXWithPath(const QString &path)
{
    const auto root = CTXMLObject::rootFromFilename(path);
    if (!root || root->ident() != QLatin1String("qzplot"))
        return false;
    const auto setup = channelsSetup()->copy();
    // Lights (and the lights inside groups, to any depth) hand their "chan",
    // "grp", "use", "color" and "dim" values to the channel import.
    std::function<void(const CTXMLObject &, int)> importShapes = [&](const CTXMLObject &shapes, int depth) {
        if (depth > 64)
            return;
        for (const auto &shape : shapes.allChildrenWithIdent(QStringLiteral("shape"))) {
            const auto kind = shape->oneChildWithIdent(QStringLiteral("class"));
            const QString name = kind ? kind->data() : QString();
            if (name == QLatin1String("QZGroup")) {
                if (const auto inner = shape->oneChildWithIdent(QStringLiteral("shapes")))
                    importShapes(*inner, depth + 1);
                continue;
            }
            if (name != QLatin1String("QZLight"))
                continue;
            QHash<QString, QString> values;
            for (const auto &info : shape->allChildrenWithIdent(QStringLiteral("info"))) {
                const auto k = info->oneChildWithIdent(QStringLiteral("k"));
                const auto v = info->oneChildWithIdent(QStringLiteral("v"));
                if (k && v)
                    values.insert(k->data(), v->data());
            }
            const QString channel = values.value(QStringLiteral("chan"));
            if (!channel.isEmpty())
                importChannelIntoSetup(*setup, channel, values.value(QStringLiteral("grp")),
                                                      values.value(QStringLiteral("use")),
                                                      values.value(QStringLiteral("color")),
                                                      values.value(QStringLiteral("dim")));
        }
    };
    if (const auto layers = root->oneChildWithIdent(QStringLiteral("layers"))) {
        for (const auto &layer : layers->allChildrenWithIdent(QStringLiteral("layer")))
            if (isChildTrue(*layer, QStringLiteral("show")))
                importShapes(*layer, 0);
    }
    setup->findBaseAddressAndOffsets();
    setChannelsSetupWithUndo(setup);
    m_settings->takeShowInfoFromXMLObject(*root);
    sendCurrentCueToDMXInterface();
    return true;
}

bool QZCueDocument::exportChannelDataToFile(const QString &path, CTError *error) const
{
    const auto setup = channelsSetup();
    // The XML writer escapes every text the patch holds.
    const QByteArray bytes = QFileInfo(path).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0
                                 ? setup->xmlObject()->nsdataWithDocType(QString())
                                 : setup->delimitedStringUsingCSVOldOrder(false, true).toUtf8();
    return writeFileSafely(path, bytes, error);
}

} // namespace tessaline
