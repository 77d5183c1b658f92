/*
 * Carries channel definitions and value tables between files and the model behind the channel
 * setup sheet. A folder scan builds the menu tree and a lookup from title to path; a chosen path
 * is parsed into profiles, and the "chan" element of one of them is what the import turns into
 * parts. No state is kept between calls: everything travels through the arguments and the sheet.
 * The part import checks its input before it touches the channel, so a false answer leaves the
 * channel's parts as they were.
 */
#include "app/patch/QZChannelProfileFiles.h"

#include "app/tables/TableExport.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelSetupSheetController.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaline::QZChannelProfileFiles {

namespace {

// What a part read from a profile takes: its definition, not the show's
// patch or levels.
constexpr qint64 kProfileImportMode = 8 + 16 + 32 + 64;

// Callers report a reason without testing the pointer, which is null when nobody asked for one.
void setProblem(QString *problem, const QString &text)
{
    if (problem)
        *problem = text;
}

} // namespace

qint64 addChannelProfilesFromDirectory(const QString &folder, QList<MenuEntry> &menu, qint64 startingTag,
                                       QHash<QString, QString> &paths)
{
    QDir dir(folder);
    if (!dir.exists())
        return startingTag;
    qint64 tag = startingTag;
    // Listings are sorted by name so that the menu does not depend on the file system's order.
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &sub : folders) {
        MenuEntry entry{sub.fileName(), QString(), 0, {}};
        // The recursion fills the entry's children and hands back the next free tag. From tag 10,
        // a subfolder with two files uses 10 and 11 and answers 12, so the first file beside it
        // gets 12. The folder entry itself keeps tag 0.
        tag = addChannelProfilesFromDirectory(sub.filePath(), entry.children, tag, paths);
        menu.append(entry);
    }
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.qzprofile")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &file : files) {
        // Only the last extension goes: "Spot 2.5.qzprofile" is titled "Spot 2.5".
        const QString title = file.completeBaseName();
        // Subfolders were scanned above, so a file at this level takes over a title that also
        // occurs deeper down.
        paths.insert(title, file.filePath());
        menu.append({title, file.filePath(), tag++, {}});
    }
    return tag;
}

QList<Profile> profilesInFile(const QString &path, QString *problem)
{
    if (!QFileInfo(path).isFile()) {
        setProblem(problem, QStringLiteral("%1 is missing.").arg(QFileInfo(path).fileName()));
        return {};
    }
    QFile file(path);
    QString parseProblem;
    // A file that does not open gives no root and leaves parseProblem empty, which the message
    // below words as "unreadable".
    const auto root = file.open(QIODevice::ReadOnly) ? CTXMLObject::wellFormedRootWithData(file.readAll(), &parseProblem)
                                                     : nullptr;
    if (!root) {
        setProblem(problem, QStringLiteral("%1 is not a channel profile (%2).")
                                .arg(QFileInfo(path).fileName(),
                                     parseProblem.isEmpty() ? QStringLiteral("unreadable") : parseProblem));
        return {};
    }
    if (root->ident() == QLatin1String("chan"))
        return {{QString(), root}};
    if (root->ident() != QLatin1String("profiles")) {
        setProblem(problem, QStringLiteral("%1 holds no channel profile.").arg(QFileInfo(path).fileName()));
        return {};
    }
    QList<Profile> profiles;
    const auto elements = root->allChildrenWithIdent(QStringLiteral("profile"));
    for (qsizetype i = 0; i < elements.size(); ++i) {
        // The number in a made-up title is the position among all profiles of the file: a nameless
        // second one is "profile-2" even when the first has a name.
        QString title = elements[i]->dataOfOneChildWithIdent(QStringLiteral("name"));
        if (title.isEmpty())
            title = QStringLiteral("profile-%1").arg(i + 1);
        // The element may be null here, while importChanIntoSheet takes a reference, so it has to
        // be tested before it is passed on.
        profiles.append({title, elements[i]->oneChildWithIdent(QStringLiteral("chan"))});
    }
    if (profiles.isEmpty())
        setProblem(problem, QStringLiteral("%1 holds no channel profile.").arg(QFileInfo(path).fileName()));
    return profiles;
}

bool importChanIntoSheet(QZChannelSetupSheetController &sheet, const CTXMLObject &chan, bool replaceSelected)
{
    const auto channel = sheet.channelTemplate();
    const auto partsElement = chan.oneChildWithIdent(QStringLiteral("parts"));
    const auto elements = partsElement ? partsElement->allChildrenWithIdent(QStringLiteral("part"))
                                       : QList<CTXMLObject::Ptr>();
    if (!channel || elements.isEmpty())
        return false;
    if (replaceSelected) {
        const auto old = sheet.selectedPart();
        // The search compares pointers, so it finds this very part and not one with equal
        // contents. A selection that is no longer in the channel gives -1 and is refused.
        const qsizetype index = old ? channel->parts().indexOf(old) : -1;
        if (index < 0)
            return false;
        // The replacement is a new part, so the old one stays intact to supply the patch, group,
        // note and use copied below.
        auto part = std::make_shared<QZChannelPart>();
        part->setupWithXMLObjectImportMode(*elements.last(), kProfileImportMode);
        part->setBaseAddress(old->baseAddress());
        part->setGroup(old->group());
        part->setNote(old->note());
        part->setUse(old->use());
        // The template appends only: the parts after the replaced one go back in order.
        QZChannelTemplate::PartList parts = channel->parts();
        // This has to be the function's own copy of the list, because the loop below empties the
        // channel before the parts are added again.
        parts[index] = part;
        while (channel->numberOfParts() > 0)
            channel->removePartAtIndex(channel->numberOfParts() - 1);
        for (const auto &p : parts)
            channel->addChannelPart(p);
        channel->makeSubchannelRefs();
        return true;
    }
    // One step is added per new part, in the order of the parts. A part whose highest offset is 3
    // covers four addresses, so its step is 4.
    QList<qint64> offsets = sheet.partAddressOffsets();
    for (const auto &element : elements) {
        // A channel at kMaximumParts takes no more, and the remaining elements are passed over.
        if (channel->numberOfParts() >= QZChannelTemplate::kMaximumParts)
            break;
        auto part = std::make_shared<QZChannelPart>();
        part->setupWithXMLObjectImportMode(*element, kProfileImportMode);
        part->clearAddresses();
        channel->addChannelPart(part);
        offsets.append(part->maxOffset() + 1);
    }
    // The steps were extended in a local list, so the sheet has to be given the result.
    sheet.setPartAddressOffsets(offsets);
    channel->makeSubchannelRefs();
    return true;
}

bool exportSelectedPart(const QZChannelSetupSheetController &sheet, const QString &path)
{
    const auto channel = sheet.channelTemplate();
    const auto part = sheet.selectedPart();
    if (!channel || !part)
        return false;
    const qsizetype index = channel->parts().indexOf(part);
    const auto xml = channel->xmlObjectWithChannelNumberPartIndex(1, index);
    return xml && xml->writeToFileWithDocType(path, QString());
}

bool importDefinedValues(QZChannelSetupSheetController &sheet, const QString &path)
{
    const auto subchannel = sheet.selectedSubchannel();
    if (!subchannel || !QFileInfo(path).isFile())
        return false;
    // A file that gives no table leaves the values the parameter has.
    const auto values = QZDMXTable::DMXTableFromFilename(path, subchannel.get());
    if (!values)
        return false;
    subchannel->setValues(values);
    return true;
}

QString titleForExportedValues(const QString &showTitle)
{
    return showTitle.isEmpty() ? QStringLiteral("Exported Levels") : QStringLiteral("Exported Levels from %1").arg(showTitle);
}

bool exportDefinedValues(const QZChannelSetupSheetController &sheet, const QString &path, const QString &title,
                         QString *problem)
{
    const auto subchannel = sheet.selectedSubchannel();
    const auto values = subchannel ? subchannel->values() : nullptr;
    if (!values) {
        setProblem(problem, QStringLiteral("The parameter has no defined values."));
        return false;
    }
    // The suffix is the text after the last dot, compared as written: "a.b.csv" gives commas, and
    // a path without an extension falls through to HTML.
    const QString extension = QFileInfo(path).suffix();
    QString text;
    if (extension == QLatin1String("txt"))
        text = values->stringWithDelimiter(QStringLiteral("\t"));
    else if (extension == QLatin1String("csv"))
        text = values->stringWithDelimiter(QStringLiteral(","));
    else if (extension == QLatin1String("dmxvalues"))
        text = values->xmlObjectIncludingAutoLabels(true)->stringWithDocType(QString());
    else
        text = values->htmlStringWithTitle(title);
    if (writeUTF8File(path, text))
        return true;
    setProblem(problem, QStringLiteral("%1 could not be written.").arg(path));
    return false;
}

} // namespace tessaline::QZChannelProfileFiles
