// USITT ASCII cue text of QZCueDocument: the export, the import into copies
// installed in one undo step, and merging another show or cue-text file.

#include "document/QZCueDocument.h"

#include "cues/AsciiTextDecoding.h"
#include "cues/QZCue.h"
#include "cues/QZCueAsciiWriter.h"
#include "cues/QZGroupList.h"
#include "cues/QZTrackedLevels.h"
#include "cues/QZCueList.h"
#include "cues/QZCueListParser.h"
#include "document/QZShowSettings.h"
#include "foundation/CTLog.h"
#include "foundation/CTReadNotes.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"
#include "platform/CTNumberText.h"
#include "platform/CTSafeFile.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"

#include <QFileInfo>

#include <algorithm>
#include <unordered_set>

namespace tessaline {

namespace {

bool pref(const char *key)
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

// The accepted page as the parser takes it: a page text, or null for every
// page (the default 0, and no value, name no page a file uses).
QString acceptedPagePreference()
{
    const QVariant value = CTUserDefaults::standardUserDefaults().objectForKey(QStringLiteral("ascii_accepted_page"));
    const QString text = value.toString().trimmed();
    if (text.isEmpty() || text == QLatin1String("0"))
        return QString();
    return text;
}

// "$$PartType <page> <channel> <address> <type>": the fixture type of each
// patched part, by an address it holds, so that the reader gives it back. A
// part that is one intensity named "dimmer" is what the reader makes anyway.
void appendPartTypeLines(QString &ascii, const QString &page, const QZChannelsSetup &setup)
{
    const QString dimmer = QString::fromLatin1(QZChannelPart::kDimmerTypeName);
    for (qint64 c = 1; c <= setup.numberOfChannels(); ++c) {
        const auto channel = setup.channelTemplateForNumber(c);
        if (!channel)
            continue;
        for (const auto &part : channel->parts()) {
            const auto &subchannels = part->subchannels();
            QString type = part->typeName();
            if (type.isEmpty()
                || (type == dimmer && subchannels.size() == 1 && subchannels.first()->subindex() == 0))
                continue;
            qint64 address = 0;
            for (const auto &subchannel : subchannels)
                if (subchannel->address() > 0 && (address == 0 || subchannel->address() < address))
                    address = subchannel->address();
            if (address < 1)
                continue;
            type.replace(u'\r', u' ').replace(u'\n', u' ');
            ascii += QStringLiteral("$$PartType ") + page + u' ' + stringFromInteger(c) + u' '
                     + stringFromInteger(address) + u' ' + type + u'\n';
        }
    }
}

} // namespace

QString QZCueDocument::asciiString() const
{
    const bool text = pref("ascii_text_enabled");
    const bool set = pref("ascii_set_enabled");
    const bool patch = pref("ascii_patch_enabled");
    const bool hex = pref("ascii_hex_enabled");
    const bool subindices = pref("ascii_subindices_enabled");
    const bool substitute = pref("ascii_substitute_dimmers");
    QString ascii = QStringLiteral("Ident 3:0\nManufacturer VKM\nConsole Tessaline\n");
    if (text)
        ascii += QStringLiteral("$$ShowName ") + m_settings->show() + u'\n';
    const auto setup = channelsSetup();
    const qint64 highestAddress = setup->highestAddressForUniverseStartingAddressMaximumAddresses(-1, 0);
    if (set) {
        const qint64 count = substitute ? highestAddress : setup->numberOfChannels();
        if (!substitute || count >= 1)
            ascii += stringWithFormat("Set Channels %lli\n", count);
        if (patch && highestAddress >= 1)
            ascii += stringWithFormat("Set Dimmers %lli\n", highestAddress);
    }
    if (patch) {
        // The reader starts from an empty patch, so channels this show leaves
        // unpatched are not given the addresses of their numbers.
        ascii += QStringLiteral("Clear Patch\n");
        const QZChannelTranslations *translations = subindices ? nullptr : m_translations.get();
        ascii += setup->asciiStringWithPageHexFormatTranslationsZero(QStringLiteral("1"), hex, translations,
                                                                     pref("ascii_zero_patch_enabled"));
        if (!translations)
            appendPartTypeLines(ascii, QStringLiteral("1"), *setup);
        if (const auto alternate = altChannelsSetup()) {
            ascii += alternate->asciiStringWithPageHexFormatTranslationsZero(QStringLiteral("2"), hex, translations,
                                                                             pref("ascii_zero_patch_enabled"));
            if (!translations)
                appendPartTypeLines(ascii, QStringLiteral("2"), *alternate);
        }
    }
    if (subindices)
        m_subindexList->addToAsciiString(ascii);
    int options = 0;
    if (substitute)
        options |= QZCueAsciiWriter::kDimmersAsChannels;
    if (subindices)
        options |= QZCueAsciiWriter::kSubchannelLines;
    if (hex)
        options |= QZCueAsciiWriter::kHexLevels;
    if (text)
        options |= QZCueAsciiWriter::kTextLine;
    if (pref("ascii_cues_enabled")) {
        // Each cue with the levels it plays.
        ascii += QZCueAsciiWriter::asciiStringWithOptions(*trackedLevels().playedList(), options);
        // Each group with what it holds.
        if (m_groups->shouldSaveAscii())
            ascii += QZCueAsciiWriter::asciiStringWithOptions(*m_groups, options | QZCueAsciiWriter::kHeldGroupLevels);
        if (m_subs->shouldSaveAscii())
            ascii += QZCueAsciiWriter::asciiStringWithOptions(*m_subs, options);
    }
    ascii += QStringLiteral("\nenddata");
    return ascii;
}

bool QZCueDocument::exportASCIIToFile(const QString &path, CTError *error) const
{
    return writeFileSafely(path, asciiString().toUtf8(), error);
}

void QZCueDocument::registerRefreshForUndo()
{
    // Registered first, so it runs last when the group is undone (and redone).
    undoManager().registerUndoWithTarget(this, [this] {
        registerRefreshForUndo();
        updateSubBuffer();
        sendCurrentCueToDMXInterface();
    });
}

void QZCueDocument::refreshNowForRedo()
{
    undoManager().registerUndoWithTarget(this, [this] { refreshNowForRedo(); });
    updateSubBuffer();
    sendCurrentCueToDMXInterface();
}

bool QZCueDocument::mergeCuesFromAsciiImporting(const QString &text, bool importing, QString *message)
{
    return mergeCuesFromAsciiWith([&](QZCueListParser &parser) { return parser.processPartialString(text); },
                                  importing, message);
}

bool QZCueDocument::mergeCuesFromAsciiDataImporting(const QByteArray &data, bool importing, QString *message)
{
    return mergeCuesFromAsciiWith([&](QZCueListParser &parser) { return parser.parseData(data); }, importing,
                                  message);
}

bool QZCueDocument::mergeCuesFromAsciiWith(const std::function<bool(QZCueListParser &)> &parse, bool importing,
                                           QString *message)
{
    const auto setup = channelsSetup();
    if (!setup)
        return false;
    // Everything is read into copies: the show changes only once the whole
    // text has parsed, so a text that fails half-way leaves nothing behind.
    auto patch = setup->copy();
    auto cues = pref("ascii_cues_enabled") ? m_cues->copy() : nullptr;
    auto groups = pref("ascii_groups_enabled") ? m_groups->copy() : nullptr;
    auto subs = pref("ascii_subs_enabled") ? m_subs->copy() : nullptr;
    auto translations = pref("ascii_translate_enabled") ? m_translations->copy() : nullptr;
    CTLog::reportStatusLevel(QStringLiteral("Begin parse ascii,"), StatusLevelProgress);

    auto parser = QZCueListParser::parserWithCueListChannelsSetupAllowPatchTranslations(
        cues, patch, pref("ascii_patch_enabled"), translations);
    parser->setGroupList(groups);
    parser->setSubList(subs);
    // The text is read with the options of its own sheet: a channel range
    // belongs to merging show files, not to this.
    if (importing)
        parser->setHighestChannel(setup->numberOfChannels());
    parser->setShouldParseText(pref("ascii_text_enabled"));
    parser->setAllowClear(pref("ascii_clear_enabled") && !importing);
    parser->setAllowSet(!importing);
    parser->setMarkChannelsWithLevels(importing);
    parser->setMarkGroupLevels(true);
    // Merged cues may join a tracking show: each also marks where it differs
    // from the cue before it, as a recorded cue does, so that tracking keeps
    // the levels the text gives it (the zeros it leaves out included).
    parser->setMarkCueDifferences(importing);
    parser->setAcceptedPage(acceptedPagePreference());

    if (!parse(*parser)) {
        CTLog::reportStatusLevel(parser->message(), StatusLevelError);
        if (message)
            *message = parser->message();
        return false;
    }

    // A show read from text that patches nothing (a CLEAR ALL and no PATCH,
    // or another console's patch records left unread) would run dark
    // without a word: whoever opens it is told.
    if (!importing && patch->numberOfChannels() > 0
        && patch->highestAddressForUniverseStartingAddressMaximumAddresses(0, QZChannelsSetup::kNumberOfAddresses) <= 0)
        CTReadNotes::note(QStringLiteral("No channel is patched to a dimmer: nothing is sent until channels are "
                                         "patched."));
    // A patch of another size: every list is laid out on it.
    if (patch->numberOfChannels() != setup->numberOfChannels()) {
        for (auto *list : {&cues, &groups, &subs})
            if (!*list)
                *list = (list == &cues ? m_cues : list == &groups ? m_groups : m_subs)->copy();
    }
    CTUndoManager &undo = undoManager();
    undo.beginUndoGrouping();
    undo.setActionNameIfUnnamed(importing ? QStringLiteral("Merge ASCII") : QStringLiteral("Open ASCII"));
    registerRefreshForUndo();
    if (cues) {
        cues->sortCues();
        setCuesWithUndo(cues);
    }
    if (groups) {
        groups->sortCues();
        // A group the text gave holds what it names; one that names
        // nothing holds what it lights.
        if (auto *list = dynamic_cast<QZGroupList *>(groups.get()))
            list->takeLitLevelsOfUnmarkedGroups();
        setGroupsWithUndo(groups);
    }
    if (subs) {
        subs->sortCues();
        setSubsWithUndo(subs);
    }
    if (const auto alternate = parser->altChannelsSetup()) {
        alternate->findBaseAddressAndOffsets();
        setAlternateChannelsSetupWithUndo(alternate);
    }
    patch->findBaseAddressAndOffsets();
    setChannelsSetupWithUndo(patch);
    // Each cue the text wrote and the cue after it mark where they differ
    // from the cue before them (the installed list goes back whole on undo).
    if (cues)
        trackedLevels().markUnmarkedChangesOfCuesAndNext(parser->writtenCues());
    // A show opened from the text takes the title it was exported with.
    if (!importing && pref("ascii_text_enabled") && !parser->showName().isNull())
        m_settings->setShow(parser->showName());
    if (translations)
        setChannelTranslationsWithUndo(translations);
    refreshNowForRedo();
    undo.endUndoGrouping();
    CTLog::reportStatusLevel(parser->message(), StatusLevelProgress);
    return true;
}

bool QZCueDocument::mergeCuesFromFilename(const QString &path, CTReadNotes *notes)
{
    CTError error;
    const auto bytes = readFileError(path, &error);
    if (QFileInfo(path).suffix().compare(QLatin1String("qzcues"), Qt::CaseInsensitive) == 0) {
        // A file that does not parse merges nothing.
        CTXMLObject::Ptr root;
        if (bytes)
            root = CTXMLObject::wellFormedRootWithData(*bytes, nullptr);
        if (root && checkShowFileRoot(*root))
            root = nullptr;
        mergeQZCuesFromXMLRoot(root);
        return root != nullptr;
    }
    if (!bytes) {
        CTLog::reportStatusLevel(error.description(), StatusLevelError);
        return false;
    }
    CTReadNotes collected;
    const CTReadNotes::Scope collecting(notes ? *notes : collected);
    bool utf8 = true;
    const QString text = asciiTextWithData(*bytes, &utf8);
    if (!utf8)
        CTLog::reportStatusLevel(QString::fromLatin1(kNotUtf8Note), StatusLevelProgress);
    const bool merged = mergeCuesFromAsciiImporting(text, true);
    setCurrentCueList(currentCueList());
    return merged;
}

void QZCueDocument::mergeQZCuesFromXMLRoot(const CTXMLObject::Ptr &root)
{
    if (!root)
        return;
    const bool mergeCues = pref("merge_cues");
    const bool mergeGroups = pref("merge_groups");
    const bool mergeSubs = pref("merge_subs");
    CTUndoManager &undo = undoManager();
    undo.beginUndoGrouping();
    undo.setActionNameIfUnnamed(QStringLiteral("Merge Cues"));
    registerRefreshForUndo();
    if (mergeCues || mergeGroups || mergeSubs)
        setChannelsSetupWithUndo(channelsSetup()->copy());
    // Each list is merged into a copy, installed whole.
    auto merge = [&](bool on, const char *name, const std::shared_ptr<QZCueList> &list,
                     void (QZCueDocument::*install)(std::shared_ptr<QZCueList>)) {
        if (!on)
            return;
        const auto element = root->oneChildWithIdent(QString::fromLatin1(name));
        if (!element)
            return;
        auto copy = list->copy();
        const QZCueList::Cues had = copy->cues();
        copy->addCuesFromXMLObjectMerging(*element, true);
        if (list == m_cues)
            startMergedCuesFromCueBefore(*copy, had);
        (this->*install)(copy);
    };
    merge(mergeCues, "cues", m_cues, &QZCueDocument::setCuesWithUndo);
    merge(mergeGroups, "groups", m_groups, &QZCueDocument::setGroupsWithUndo);
    merge(mergeSubs, "subs", m_subs, &QZCueDocument::setSubsWithUndo);
    // Each cue merged and the cue after it mark where they differ from the
    // cue before them (the installed list goes back whole on undo).
    if (const auto element = mergeCues ? root->oneChildWithIdent(QStringLiteral("cues")) : nullptr) {
        std::vector<std::shared_ptr<QZCue>> merged;
        for (const auto &item : element->allChildrenWithIdent(QStringLiteral("cue")))
            if (const auto number = item->oneChildWithIdent(QStringLiteral("number")))
                merged.push_back(m_cues->existingCueForNumberString(number->data()));
        trackedLevels().markUnmarkedChangesOfCuesAndNext(merged);
    }
    setCurrentCueList(currentCueList());
    if (pref("import_show_info"))
        takeShowInfoWithUndo(*root);
    updateAllForChannelsSetup();
    refreshNowForRedo();
    undo.endUndoGrouping();
}

void QZCueDocument::startMergedCuesFromCueBefore(QZCueList &merged, const std::vector<std::shared_ptr<QZCue>> &had) const
{
    // A merge of a channel range writes the range alone: a cue it makes
    // holds the look of the cue before it everywhere else, as a new cue does.
    auto &defaults = CTUserDefaults::standardUserDefaults();
    if (!defaults.boolForKey(QStringLiteral("merge_limit_channel_range")))
        return;
    const qint64 low = defaults.integerForKey(QStringLiteral("merge_limit_channel_low"));
    const qint64 high = defaults.integerForKey(QStringLiteral("merge_limit_channel_high"));
    const QZTrackedLevels played(merged, dynamic_cast<const QZGroupList *>(m_groups.get()));
    std::unordered_set<const QZCue *> existing;
    for (const auto &cue : had)
        existing.insert(cue.get());
    // In list order, so that a cue made after another made one starts from its look.
    for (qsizetype i = 1; i < merged.count(); ++i) {
        const auto &cue = merged.cueAtIndex(i);
        if (existing.count(cue.get()))
            continue;
        const auto before = played.playedCue(*merged.cueAtIndex(i - 1));
        QZCue::ChannelArray channels = cue->channels();
        const size_t n = std::min(channels.size(), before->channels().size());
        for (size_t c = 0; c < n; ++c) {
            if (qint64(c) + 1 >= low && qint64(c) + 1 <= high)
                continue;
            channels[c] = before->channels()[c];
            channels[c].markAll(false);
        }
        cue->setChannels(std::move(channels));
    }
}

void QZCueDocument::takeShowInfoWithUndo(const CTXMLObject &root)
{
    const auto taken = [&](const char *name, const QString &current) {
        const auto text = root.oneChildWithIdent(QString::fromLatin1(name));
        return text ? text->data() : current;
    };
    setShowInfoWithUndo(taken("show", m_settings->show()), taken("venue", m_settings->venue()),
                        taken("ld", m_settings->designer()));
}

void QZCueDocument::setShowInfoWithUndo(const QString &show, const QString &venue, const QString &designer)
{
    undoManager().registerUndoWithTarget(
        this, [this, oldShow = m_settings->show(), oldVenue = m_settings->venue(), oldDesigner = m_settings->designer()] {
            setShowInfoWithUndo(oldShow, oldVenue, oldDesigner);
        });
    m_settings->setShow(show);
    m_settings->setVenue(venue);
    m_settings->setDesigner(designer);
}

void QZCueDocument::gotAccessToken(CloudUploadInterface *service)
{
    if (!service)
        return;
    const auto data = dataOfTypeError(QString::fromLatin1(kShowFileType), nullptr);
    if (!data)
        return;
    const QString name = fileURL().isEmpty() ? QStringLiteral("untitled.qzcues") : QFileInfo(fileURL()).fileName();
    service->uploadContentFileName(*data, name);
}

} // namespace tessaline
