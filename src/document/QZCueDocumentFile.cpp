// The show file of QZCueDocument: writing the "qzcues" tree, reading it back,
// the document's data and reads for saving and opening, revert, snapshots and
// the temporary save.

#include "document/QZCueDocument.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZDocumentSession.h"
#include "cues/QZFadeBufferInterface.h"
#include "cues/QZGroupList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSubList.h"
#include "cues/QZTrackedLevels.h"
#include "document/CTNotes.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZDisplayConfigManager.h"
#include "document/QZLiveScenes.h"
#include "document/QZShowFileElements.h"
#include "document/QZShowFileLimits.h"
#include "document/QZShowSettings.h"
#include "document/QZShowSnapshot.h"
#include "document/QZTemporaryCopyChanges.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "foundation/QZBesideAnotherConsole.h"
#include "foundation/CTStringUtilities.h"
#include "foundation/CTXMLObject.h"
#include "foundation/CTXMLParser.h"
#include "foundation/CTXMLTreeIterator.h"
#include "foundation/FittingFileName.h"
#include "foundation/TildePath.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexList.h"
#include "platform/CTDocumentFileLocks.h"
#include "platform/CTNumberText.h"
#include "platform/CTSafeFile.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "platform/MainThread.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

namespace tessaline {

namespace {

// Elements whose readers live elsewhere: kept as read, written back in their slot.
const QString kChannelsSetup = QStringLiteral("channels_setup");
const QString kOSCDestinations = QStringLiteral("osc_destinations");
const QString kProfiles = QStringLiteral("profiles");
const QString kEffects = QStringLiteral("effects");
const QString kSequences = QStringLiteral("sequences");
const QString kFaders = QStringLiteral("qzfaders");
const QString kMIDIActions = QStringLiteral("midi_actions");
const QString kOSCActions = QStringLiteral("osc_actions");
const QString kPatchColumns = QStringLiteral("chan_table_columns");
const QString kCueListColumns = QStringLiteral("cue_list_columns");
const QString kOutputState = QStringLiteral("outputstate");
const QString kDisplayConfigs = QString::fromLatin1(DisplayConfigsElement);

const QString kMultimasterPatch = QStringLiteral("ml_master_channels");
const QString kAltMultimasterPatch = QStringLiteral("alt_master_channels");
const QString kRoot = QStringLiteral("qzcues");
const QString kBackwardCompatiblePatchKey = QStringLiteral("backward_compatible_patch");
const QString kTrackingModeKey = QStringLiteral("tracking_mode");
const QString kLastFileKey = QStringLiteral("last_file");
const QString kSnapshotDirectoryKey = QStringLiteral("snapshot_directory");
const QString kSaveTemporaryKey = QStringLiteral("save_tmp_on_record");
const QString kEmptyFileReason = QStringLiteral("The file is empty.");

// The show last read or saved, reopened by the next launch. Beside another
// console that is the other's: this one's shows leave it alone.
void storeLastFile(const QString &path)
{
    if (!QZBesideAnotherConsole::isBeside())
        CTUserDefaults::standardUserDefaults().setObjectForKey(path, kLastFileKey);
}

constexpr qint64 kSavedLevelsOfUndo = 10;

CTXMLObject::Ptr child(const CTXMLObject &element, const QString &name)
{
    return element.oneChildWithIdent(name);
}

CTError readError(const QString &reason)
{
    CTError error;
    error.domain = QString::fromLatin1(kCTDocumentErrorDomain);
    error.code = kCTDocumentErrorParam;
    error.localizedDescription = QStringLiteral("The show could not be read.");
    error.localizedFailureReason = reason;
    return error;
}

// A show file ends with the closing tag of its root: a file cut short is
// refused instead of opening without its later lists. Blanks, comments and
// processing instructions may follow the root, as in any XML file.
bool endsWithClosedRoot(const QByteArray &data)
{
    QByteArrayView tail(data);
    const auto chopBlanks = [&tail] {
        while (!tail.isEmpty() && (tail.back() == '\0' || std::isspace(static_cast<unsigned char>(tail.back()))))
            tail.chop(1);
    };
    for (;;) {
        chopBlanks();
        const char *opener = tail.endsWith("-->") ? "<!--" : tail.endsWith("?>") ? "<?" : nullptr;
        const qsizetype start = opener ? tail.lastIndexOf(QByteArrayView(opener)) : -1;
        if (start < 0)
            break;
        tail = tail.first(start);
    }
    if (tail.endsWith("</qzcues>"))
        return true;
    // An empty root closes itself.
    if (!tail.endsWith("/>"))
        return false;
    tail.chop(2);
    chopBlanks();
    return tail.endsWith("<qzcues");
}

// The line (from 1) on which the text first holds the needle; 0 when it does not.
qint64 lineOfFirst(const QByteArray &data, const char *needle)
{
    const qsizetype at = data.indexOf(needle);
    return at < 0 ? 0 : QByteArrayView(data).first(at).count('\n') + 1;
}

// The root of a complete, well-formed show file; nullptr (with the error)
// otherwise. A damaged file is refused whole: opening what parsed of it would
// let the next save replace it with a show that lost everything after the fault.
CTXMLObject::Ptr showFileRootWithData(const QByteArray &data, CTError *error)
{
    auto refuse = [&](const QString &reason) -> CTXMLObject::Ptr {
        CTLog::reportStatusLevel(reason, 1);
        if (error)
            *error = readError(reason);
        return nullptr;
    };
    if (data.trimmed().isEmpty())
        return refuse(kEmptyFileReason);
    QString problem;
    const auto root = CTXMLObject::wellFormedRootWithData(data, &problem);
    if (!root)
        return refuse(problem.isEmpty() ? QStringLiteral("The file is not a show file.")
                                        : QStringLiteral("The file is damaged at %1.").arg(problem));
    if (!endsWithClosedRoot(data))
        return refuse(QStringLiteral("The file is not a complete show file."));
    if (const auto refused = QZCueDocument::checkShowFileRoot(*root, lineOfFirst(data, "<number_of_channels"))) {
        CTLog::reportStatusLevel(refused->localizedFailureReason, 1);
        if (error)
            *error = *refused;
        return nullptr;
    }
    return root;
}

// The channel count a "number_of_channels" text holds: digits only (blanks
// around them allowed), 0 to the largest patch.
std::optional<qint64> channelCountOfText(const QString &text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 6)
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const qint64 count = digits.toLongLong();
    if (count > QZChannelsSetup::kMaximumChannels)
        return std::nullopt;
    return count;
}

void addKept(CTXMLObject &root, const QZShowFileElements &kept, const QString &name, bool always)
{
    if (auto element = kept.copyOfElement(name))
        root.adoptChild(element);
    else if (always)
        root.addChildWithIdent(name);
}

// A text element kept for the file; an empty text keeps none.
void keepText(QZShowFileElements &kept, const QString &name, const QString &text)
{
    if (text.isEmpty()) {
        kept.removeElement(name);
        return;
    }
    auto element = CTXMLObject::objectWithIdent(name);
    element->setData(text);
    kept.setElement(name, element);
}

// What a show holds, apart from how it was last seen: the window's frames
// and panes, the display mode, the inspector's tab and the output left on
// stage change nothing in the show itself (its live scenes do). The tree (or
// a cue's element of it) loses those parts, and the line breaks its texts
// begin with.
void tidyForContentDigest(CTXMLObject &root)
{
    for (const char *view : {"mdmode", "inspector-tab", "outputstate", QZCueDocument::kTemporaryCopyOfElement})
        root.removeChildrenWithIdent(QLatin1String(view));
    if (const auto attributes = root.oneChildWithIdent(QLatin1String(QZCueDocWindowAttributes::kElement))) {
        const QList<CTXMLObject::Ptr> children = attributes->children();
        for (const auto &element : children)
            if (element->ident() != QLatin1String(QZLiveScenes::kElement))
                attributes->removeChild(element);
    }
    // Reading drops the line breaks a text begins with (a cue's text does):
    // the show as read and the same show as written differ only there.
    CTXMLTreeIterator walk(root);
    while (const CTXMLObject::Ptr element = walk.next()) {
        const QString &data = element->data();
        qsizetype from = 0;
        while (from < data.size() && CTXMLParser::isEOL(data[from].unicode()))
            ++from;
        if (from > 0) {
            // Cut where it lies: a cue's text is every level it holds, and a
            // text held by no one else loses its first characters uncopied.
            QString cut = data;
            element->setData(QString());
            cut.remove(0, from);
            element->setData(cut);
        }
    }
}

// A digest of what the show holds (the tree tidied as above, which it loses).
QByteArray showContentDigest(CTXMLObject &root)
{
    tidyForContentDigest(root);
    return QCryptographicHash::hash(root.nsdataWithDocType(QString()), QCryptographicHash::Sha1);
}

} // namespace

CTXMLObject::Ptr QZCueDocument::xmlObject()
{
    return xmlObjectWithCueList(m_cues->xmlObject());
}

CTXMLObject::Ptr QZCueDocument::xmlObjectWithCueList(CTXMLObject::Ptr cueList)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    keepFadeBufferElements();
    auto root = CTXMLObject::objectWithIdent(kRoot);
    QZShowSettings &s = *m_settings;
    s.setFileVersion(QZShowSettings::kFileVersion);
    root->addChildWithIdentFloatData(QStringLiteral("filevers"), float(QZShowSettings::kFileVersion));
    root->addChildWithIdentBoolData(QStringLiteral("tracking_mode"), s.trackingMode());
    if (!QZBesideAnotherConsole::isBeside())
        defaults.setBoolForKey(s.trackingMode(), kTrackingModeKey);
    // Copies of the current display configuration's settings, for readers
    // of files without display configurations.
    const QZDisplayConfig &display = *currentDisplayConfig();
    root->addChildWithIdentBoolData(QStringLiteral("live_q_preview"), display.liveModePreview());
    root->addChildWithIdentIntData(QStringLiteral("channel_display_mode"), int(display.channelDisplayMode()));
    root->addChildWithIdentIntData(QStringLiteral("level_display_mode"), int(display.levelDisplayMode()));
    root->addChildWithIdentFloatData(QStringLiteral("sub4dmx_import"), s.subForDMXImport());
    root->addChildWithIdentBoolData(QStringLiteral("hide_unpatched"), display.hideUnpatchedChannels());
    root->addChildWithIdentData(QStringLiteral("show"), s.show());
    root->addChildWithIdentData(QStringLiteral("venue"), s.venue());
    root->addChildWithIdentData(QStringLiteral("ld"), s.designer());
    root->addChildWithIdentFloatData(QStringLiteral("level_bump"), s.levelBump());
    root->addChildWithIdentFloatData(QStringLiteral("qlist_rowht"), s.cueListRowHeight());
    root->addChildWithIdentFloatData(QStringLiteral("qlist_lmargin"), s.cueListLeftMargin());
    root->addChildWithIdentFloatData(QStringLiteral("tsheet_qcolevery"), s.trackSheetCueColumnAfterColumns());

    const auto setup = channelsSetup();
    const auto alternate = altChannelsSetup();
    root->addChildWithIdentIntegerData(QStringLiteral("number_of_channels"), setup->numberOfChannels());
    root->adoptChild(setup->xmlObject());
    const bool backward = defaults.boolForKey(kBackwardCompatiblePatchKey);
    if (backward)
        root->adoptChild(setup->multimasterXMLObject());
    if (alternate) {
        auto element = root->addChildWithIdent(QStringLiteral("alt_channels_setup"));
        element->addChildWithIdentBoolData(QStringLiteral("use_alt_patch"), m_altpatch);
        element->adoptChild(alternate->xmlObject());
        element->addChildWithIdentIfNonNullData(QStringLiteral("alt_profiles"), m_altProfilesString);
        if (backward) {
            auto older = root->addChildWithIdent(kAltMultimasterPatch);
            older->addChildWithIdentBoolData(QStringLiteral("use_alt_patch"), m_altpatch);
            older->adoptChild(alternate->multimasterXMLObject());
            older->addChildWithIdentIfNonNullData(QStringLiteral("alt_profiles"), m_altProfilesString);
        }
    }
    if (s.patchIsLocked())
        root->addChildWithIdentBoolData(QStringLiteral("patch_locked"), true);
    root->adoptChild(m_windowAttributes->xmlobjectWithCueDocument());
    root->addChildWithIdent(QStringLiteral("user_subchannels"))->adoptChild(m_userDefinedSubchannels->xmlobject());
    root->adoptChild(m_translations->xmlObject());
    addKept(*root, m_fileElements, kOSCDestinations, true);
    addKept(*root, m_fileElements, kProfiles, false);
    root->adoptChild(cueList);
    addKept(*root, m_fileElements, kEffects, false);
    addKept(*root, m_fileElements, kSequences, false);
    addKept(*root, m_fileElements, kFaders, true);
    addKept(*root, m_fileElements, kMIDIActions, false);
    addKept(*root, m_fileElements, kOSCActions, false);
    if (m_groups->shouldSaveXML())
        root->adoptChild(m_groups->xmlObject());
    if (m_subs->shouldSaveXML())
        root->adoptChild(m_subs->xmlObject());
    if (m_notes)
        root->adoptChild(m_notes->xmlobject());
    addKept(*root, m_fileElements, kPatchColumns, false);
    addKept(*root, m_fileElements, kCueListColumns, false);
    // A show whose window never loaded keeps the mode it was read with.
    const int mode = s.displayModeOnLoad() != QZShowSettings::kNoDisplayMode && !m_windowLoaded
                         ? s.displayModeOnLoad()
                         : masterDisplayMode();
    root->addChildWithIdentIntData(QStringLiteral("mdmode"), mode);
    root->addChildWithIdentIntegerData(QStringLiteral("inspector-tab"), s.selectedTab());
    addKept(*root, m_fileElements, kOutputState, true);
    root->adoptChild(m_displayOptionsManager->xmlobject());
    return root;
}

bool QZCueDocument::testVersion(double version)
{
    if (version > QZShowSettings::kFileVersion) {
        AlertRequest alert;
        alert.messageText = QStringLiteral("Warning:  Newer File Version");
        alert.informativeText =
            QStringLiteral("File was created with a newer application.  Some data may be lost when used with this version.");
        alert.buttonTitles = {QStringLiteral("OK")};
        AlertPresenter::current()->runModal(alert);
    }
    return version >= QZShowSettings::kFirstCurrentFileVersion;
}

std::optional<CTError> QZCueDocument::checkShowFileRoot(const CTXMLObject &root, qint64 countLine)
{
    if (root.ident() != kRoot)
        return readError(QStringLiteral("The file is not a show: its root element is \u201c%1\u201d.").arg(root.ident()));
    if (const auto count = child(root, QStringLiteral("number_of_channels"))) {
        // Only a whole number in range: a leading-number reading would take
        // "lots" as 0 channels and "1e9" as 1, and the show would open empty.
        if (!channelCountOfText(count->data()))
            return readError(QStringLiteral("The number of channels \u201c%1\u201d%2 is not a whole number from 0 to %3.")
                                 .arg(count->data().left(40),
                                      countLine > 0 ? QStringLiteral(" (line %1)").arg(countLine) : QString())
                                 .arg(QZChannelsSetup::kMaximumChannels));
    }
    if (const auto effects = child(root, kEffects))
        if (const QString problem = QZShowFileLimits::problemInEffectsElement(*effects); !problem.isNull())
            return readError(problem);
    return std::nullopt;
}

bool QZCueDocument::setupDocumentWithXMLObject(const CTXMLObject &root, CTError *error)
{
    if (const auto refused = checkShowFileRoot(root)) {
        CTLog::reportStatusLevel(refused->localizedFailureReason, StatusLevelError);
        if (error)
            *error = *refused;
        return false;
    }
    QZShowSettings &s = *m_settings;

    // 1. Version.
    bool oldVersion = true;
    if (const auto version = child(root, QStringLiteral("filevers"))) {
        s.setFileVersion(version->cgfloatData());
        oldVersion = !testVersion(s.fileVersion());
    }
    // 2-4. Modes and display values.
    s.setTrackingMode(child(root, QStringLiteral("tracking_mode")) &&
                      child(root, QStringLiteral("tracking_mode"))->boolData());
    // The current display configuration's settings; the configurations read
    // last replace them when the file has any.
    QZDisplayConfig &display = *currentDisplayConfig();
    display.setLiveModePreview(child(root, QStringLiteral("live_q_preview")) &&
                               child(root, QStringLiteral("live_q_preview"))->boolData());
    if (const auto mode = child(root, QStringLiteral("channel_display_mode")))
        display.setChannelDisplayMode(mode->intData());
    display.setHideUnpatchedChannels(child(root, QStringLiteral("hide_unpatched")) &&
                                     child(root, QStringLiteral("hide_unpatched"))->boolData());
    if (const auto mode = child(root, QStringLiteral("level_display_mode")))
        display.setLevelDisplayMode(mode->intData());
    else if (const auto hex = child(root, QStringLiteral("show_hex")))
        display.setLevelDisplayMode(hex->boolData() ? 1 : 0);
    else
        display.setLevelDisplayMode(0);
    if (const auto sub = child(root, QStringLiteral("sub4dmx_import")))
        s.setSubForDMXImport(sub->floatData());

    // 5. Subindex lists.
    if (const auto srefs = child(root, QStringLiteral("srefs")))
        m_subindexList->setupWithXMLObject(*srefs);
    if (const auto user = child(root, QStringLiteral("user_subchannels")))
        if (const auto srefs = child(*user, QStringLiteral("srefs")))
            m_userDefinedSubchannels->setupWithXMLObject(*srefs);

    // 6. The patch, only with a channel count (checked above).
    const auto countElement = child(root, QStringLiteral("number_of_channels"));
    const auto setup = channelsSetup();
    const qint64 channels = countElement ? countElement->integerData() : setup->numberOfChannels();
    if (countElement) {
        auto readAlternate = [&](const CTXMLObject &element, bool multimaster) {
            auto alternate = QZChannelsSetup::channelsSetup();
            if (multimaster) {
                alternate->importMultimastersXMLFromRootImportMode(*child(element, kMultimasterPatch),
                                                                   QZChannelsSetup::kShowFileImportMode);
                alternate->removeFineSubchannels();
            } else {
                alternate->setupWithXMLObjectChannelsImportMode(*child(element, kChannelsSetup), channels,
                                                                QZChannelsSetup::kShowFileImportMode);
            }
            setAltChannelsSetup(alternate);
            if (const auto use = child(element, QStringLiteral("use_alt_patch")))
                m_altpatch = use->boolData();
            if (const auto profiles = child(element, QStringLiteral("alt_profiles")))
                m_altProfilesString = profiles->data().isNull() ? QStringLiteral("") : profiles->data();
        };
        if (const auto patch = child(root, kChannelsSetup)) {
            setup->setupWithXMLObjectChannelsImportMode(*patch, channels, QZChannelsSetup::kShowFileImportMode);
            const QString problem = setup->checkPatch();
            if (!problem.isNull())
                CTLog::reportStatusLevel(problem, StatusLevelError);
            if (const auto alt = child(root, QStringLiteral("alt_channels_setup")); alt && child(*alt, kChannelsSetup))
                readAlternate(*alt, false);
        } else {
            if (child(root, QStringLiteral("master_channels"))) {
                CTLog::reportStatusLevel(
                    QStringLiteral("Could not read patch from old file version.  Open with Tessaline v5.x or older."), StatusLevelError);
            } else if (const auto older = child(root, kMultimasterPatch)) {
                setup->importMultimastersXMLFromRootImportMode(*older, QZChannelsSetup::kShowFileImportMode);
                setup->removeFineSubchannels();
            }
            if (const auto alt = child(root, kAltMultimasterPatch); alt && child(*alt, kMultimasterPatch))
                readAlternate(*alt, true);
        }
    }
    // 7, 8.
    if (const auto locked = child(root, QStringLiteral("patch_locked")))
        s.setPatchIsLocked(locked->boolData());
    if (const auto translations = child(root, QStringLiteral("channel_translations")))
        if (auto read = QZChannelTranslations::channelTranslationsWithXMLObject(*translations))
            m_translations = read;
    for (const QString &name : {kOSCDestinations, kProfiles})
        if (const auto element = child(root, name))
            m_fileElements.setElement(name, element);
    fadeBufferTakesKeptProfiles();
    // 9. Cue lists, only with a channel count.
    if (countElement) {
        if (const auto element = child(root, QStringLiteral("cues")))
            setCuesKeepingCurrent(QZCueList::cueListWithXMLObjectChannelsOwner(*element, setup.get(), this));
        if (const auto element = child(root, QStringLiteral("groups")))
            setGroupsKeepingCurrent(QZGroupList::cueListWithXMLObjectChannelsOwner(*element, setup.get(), this));
        if (const auto element = child(root, QStringLiteral("subs")))
            setSubsKeepingCurrent(QZSubList::cueListWithXMLObjectChannelsOwner(*element, setup.get(), this));
    }
    // 10-12.
    for (const QString &name : {kEffects, kSequences, kFaders, kMIDIActions, kOSCActions})
        if (const auto element = child(root, name))
            m_fileElements.setElement(name, element);
    updateAllForChannelsSetup();
    if (const auto notes = child(root, QString::fromLatin1(CTNotes::kElement)))
        m_notes = CTNotes::notesWithXMLObject(*notes);
    // 13.
    if (const auto text = child(root, QStringLiteral("show")))
        s.setShow(text->data());
    if (const auto text = child(root, QStringLiteral("venue")))
        s.setVenue(text->data());
    if (const auto text = child(root, QStringLiteral("ld")))
        s.setDesigner(text->data());
    if (const auto value = child(root, QStringLiteral("level_bump")))
        s.setLevelBump(value->floatData());
    if (const auto value = child(root, QStringLiteral("qlist_rowht")))
        s.setCueListRowHeight(floatValue(value->data()));
    if (const auto value = child(root, QStringLiteral("qlist_lmargin")))
        s.setCueListLeftMargin(floatValue(value->data()));
    if (const auto value = child(root, QStringLiteral("tsheet_qcolevery")))
        s.setTrackSheetCueColumnAfterColumns(intValue(value->data()));
    // 14-16.
    m_windowAttributes->setupWithXMLObject(root);
    for (const QString &name : {kPatchColumns, kCueListColumns})
        if (const auto element = child(root, name))
            m_fileElements.setElement(name, element);
    if (const auto mode = child(root, QStringLiteral("mdmode")))
        s.setDisplayModeOnLoad(mode->intData());
    if (const auto tab = child(root, QStringLiteral("inspector-tab")))
        s.setSelectedTab(tab->integerData());
    // 17.
    // An old file marks nothing: each cue marks where it differs from the
    // cue before it, so tracked edits stop there. Every cue plays what the
    // file holds.
    if (oldVersion)
        for (const auto &cue : m_cues->cues())
            trackedLevels().markDifferencesWithPreviousForCue(*cue);
    // 18-20.
    if (const auto state = child(root, kOutputState)) {
        m_fileElements.setElement(kOutputState, state);
        // Asked now: once this show counts as open it is no longer the first.
        m_restoreOutputState = QZDocumentSession::installed().shouldRestoreLiveLevelsFromXML();
    }
    m_liveCue->setupWithQZChannelsSetup(channelsSetup().get());
    if (const auto configs = child(root, kDisplayConfigs))
        m_displayOptionsManager->setupWithXMLObject(*configs);
    return true;
}

std::optional<QByteArray> QZCueDocument::dataOfTypeError(const QString &type, CTError *error)
{
    CTUndoManager &undo = undoManager();
    undo.disableUndoRegistration();
    std::optional<QByteArray> data;
    // The file holds each cue's levels and marks as they stand: a save
    // changes nothing in the show.
    if (type == QLatin1String(kShowFileType)) {
        const auto root = xmlObject();
        data = root->nsdataWithDocType(QString());
        // The show as the file will hold it, once a save (not a copy) lands.
        m_savingContentDigest = showContentDigest(*root);
        undo.setLevelsOfUndo(int(kSavedLevelsOfUndo));
        undo.setLevelsOfUndo(preferredLevelsOfUndo());
        saveSnapshotData(*data);
    } else if (type == QLatin1String(kAsciiType)) {
        data = asciiString().toUtf8();
    } else if (error) {
        *error = readError(QStringLiteral("Shows cannot be saved as \u201c%1\u201d.").arg(type));
        error->localizedDescription = QStringLiteral("The show could not be saved.");
    }
    undo.enableUndoRegistration();
    return data;
}

bool QZCueDocument::readFromDataOfTypeError(const QByteArray &data, const QString &type, CTError *error)
{
    if (type == QLatin1String(kAsciiType))
        return readFromAsciiDataError(data, error);
    if (type != QLatin1String(kShowFileType)) {
        if (error)
            *error = readError(QStringLiteral("Shows cannot be read from \u201c%1\u201d files.").arg(type));
        return false;
    }
    CTLog::reportStatusLevel(QStringLiteral("Begin read data,"), StatusLevelProgress);
    CTReadNotes notes;
    {
        const CTReadNotes::Scope collecting(notes);
        const auto root = showFileRootWithData(data, error);
        if (!root)
            return false;
        CTLog::reportStatusLevel(QStringLiteral("Complete: OK"), StatusLevelProgressOK);
        {
            std::lock_guard<std::recursive_mutex> guard(liveStateLock());
            if (!setupDocumentWithXMLObject(*root, error))
                return false;
        }
        // Read from a copy for an untitled show, nothing on disk holds it but the copy.
        m_savedContentDigest = fileURL().isEmpty() ? QByteArray() : showContentDigest(*root);
    }
    keepReadNotes(notes);
    if (!fileURL().isEmpty())
        storeLastFile(fileURL());
    if (!m_countedOpen) {
        m_countedOpen = true;
        QZDocumentSession::installed().documentDidOpen();
    }
    if (m_showFileRead)
        m_showFileRead();
    return true;
}

bool QZCueDocument::readFromAsciiDataError(const QByteArray &data, CTError *error)
{
    // Nothing to read is no show: an empty text would open as an empty one.
    if (data.trimmed().isEmpty()) {
        CTLog::reportStatusLevel(kEmptyFileReason, StatusLevelError);
        if (error)
            *error = readError(kEmptyFileReason);
        return false;
    }
    // A new show read from cue text keeps no undo history of the read.
    CTUndoManager &undo = undoManager();
    undo.disableUndoRegistration();
    // Cue text records levels, not marks: the show stays cue only.
    setTrackingMode(false);
    m_settings->setKeepsTrackingModeOnLoad(true);
    QString message;
    CTReadNotes notes;
    bool read = false;
    {
        const CTReadNotes::Scope collecting(notes);
        read = mergeCuesFromAsciiDataImporting(data, false, &message);
    }
    undo.enableUndoRegistration();
    if (!read) {
        if (error)
            *error = readError(message.isEmpty() ? QStringLiteral("The file is not USITT ASCII cue text that can be read.")
                                                 : message);
        return false;
    }
    undo.removeAllActions();
    {
        std::lock_guard<std::recursive_mutex> guard(liveStateLock());
        // Each cue records what differs from the cue before it, as a recorded
        // cue does: turning tracking on then keeps every level the text gave.
        m_cues->markDifferencesInAllCues();
        m_liveCue->setupWithQZChannelsSetup(channelsSetup().get());
    }
    // The show is new: saving asks for a name (and a show file), and until
    // then it is changed, so closing it asks first.
    setFileURL(QString());
    setFileType(QString::fromLatin1(kShowFileType));
    keepReadNotes(notes);
    m_openedChanged = true;
    updateChangeCount(ChangeKind::Done);
    if (!m_countedOpen) {
        m_countedOpen = true;
        QZDocumentSession::installed().documentDidOpen();
    }
    return true;
}

bool QZCueDocument::checkAsciiFileError(const QString &path, CTError *error)
{
    const auto bytes = readFileError(path, error);
    if (!bytes)
        return false;
    if (!bytes->trimmed().isEmpty())
        return true;
    if (error)
        *error = readError(kEmptyFileReason);
    return false;
}

bool QZCueDocument::revertToContentsOfURLOfTypeError(const QString &path, const QString &type, CTError *error)
{
    const auto bytes = readFileError(path, error);
    if (!bytes)
        return false;
    const bool ascii = type == QLatin1String(kAsciiType);
    if (!ascii && type != QLatin1String(kShowFileType))
        return readFromDataOfTypeError(*bytes, type, error);
    CTReadNotes notes;
    std::optional<CTReadNotes::Scope> collecting(std::in_place, notes);
    const auto root = ascii ? nullptr : showFileRootWithData(*bytes, error);
    if (!ascii && !root)
        return false;
    if (m_stopAll)
        m_stopAll();
    m_reverting = true;
    // The file goes into a fresh show while the output thread plays on; lists
    // the file lacks then come back empty instead of keeping their edits.
    auto fresh = std::make_unique<QZCueDocument>();
    const bool read = ascii ? fresh->readFromAsciiDataError(*bytes, error)
                            : fresh->setupDocumentWithXMLObject(*root, error);
    collecting.reset();
    if (ascii)
        notes = fresh->m_readNotes;
    if (read) {
        std::lock_guard<std::recursive_mutex> guard(liveStateLock());
        takeShowModelFrom(*fresh);
    }
    // Read from another file (a temporary copy taken in), the show differs
    // from its own file in ways not known here.
    if (read)
        m_savedContentDigest = root && path == fileURL() ? showContentDigest(*root) : QByteArray();
    m_reverting = false;
    if (!read)
        return false;
    // The old model leaves with the fresh document and the undo history.
    undoManager().removeAllActions();
    fresh.reset();
    setCurrentQZCue(nullptr);
    setCurrentQZGroup(nullptr);
    setCurrentQZSub(nullptr);
    if (!fileURL().isEmpty())
        storeLastFile(fileURL());
    updateChangeCount(ChangeKind::Cleared);
    keepReadNotes(notes);
    if (!m_readNotes.isEmpty())
        updateChangeCount(ChangeKind::Done);
    if (m_showFileRead)
        m_showFileRead();
    return true;
}

void QZCueDocument::keepReadNotes(const CTReadNotes &notes)
{
    m_readNotes.clear();
    if (notes.isEmpty())
        return;
    m_readNotes = notes;
    m_openedChanged = true;
    CTLog::reportStatusLevel(QStringLiteral("The show was changed as it was read:\n") + notes.summary(),
                             StatusLevelError);
}

void QZCueDocument::didSave(const QString &type, SaveOperation operation)
{
    // The show file now holds what a copy would have: a copy still queued
    // (or being written) must not land after the file and pass for newer, so
    // the writer removes it after whatever it has in hand.
    if (operation != SaveOperation::SaveTo) {
        m_temporaryCopyDue = false;
        m_copySnapshot.reset();
        ++m_copyGeneration;
        m_temporaryCopyDiscarded = false;
        removeTemporaryCopies();
        // Nothing unsaved is left for a copy to keep.
        temporaryCopyWritten(QString());
        m_savedContentDigest = type == QLatin1String(kShowFileType) ? m_savingContentDigest : QByteArray();
    }
    m_savingContentDigest.clear();
    if (type == QLatin1String(kShowFileType) && !fileURL().isEmpty())
        storeLastFile(fileURL());
}

QString QZCueDocument::profilesString() const
{
    if (m_fadeBuffer)
        return m_fadeBuffer->profilesAreDefault() ? QString() : m_fadeBuffer->profilesStringRepresentation();
    const QString text = m_fileElements.dataOfElement(kProfiles);
    return text.isEmpty() ? QString() : text;
}

void QZCueDocument::setProfilesString(const QString &text)
{
    if (!m_fadeBuffer) {
        // An empty text is the default profiles, which the show file leaves out.
        keepText(m_fileElements, kProfiles, text);
        return;
    }
    m_fadeBuffer->initProfiles();
    if (!text.isEmpty())
        m_fadeBuffer->setProfilesFromString(text);
}

void QZCueDocument::setFadeBuffer(QZFadeBufferInterface *fadeBuffer)
{
    if (fadeBuffer == m_fadeBuffer)
        return;
    // The profiles and output state move with the buffer that holds them, so
    // a show saved after its playback has gone still has them.
    keepFadeBufferElements();
    m_fadeBuffer = fadeBuffer;
    fadeBufferTakesKeptProfiles();
}

QString QZCueDocument::takeOutputStateToRestore()
{
    if (!std::exchange(m_restoreOutputState, false))
        return QString();
    return m_fileElements.dataOfElement(kOutputState);
}

void QZCueDocument::fadeBufferTakesKeptProfiles()
{
    if (m_fadeBuffer)
        setProfilesString(m_fileElements.dataOfElement(kProfiles));
}

void QZCueDocument::keepFadeBufferElements()
{
    if (!m_fadeBuffer)
        return;
    keepText(m_fileElements, kProfiles, profilesString());
    keepText(m_fileElements, kOutputState, m_fadeBuffer->bufferStateString());
}

QStringList QZCueDocument::writableTypesForSaveOperation(SaveOperation operation)
{
    if (operation == SaveOperation::SaveAs)
        return {QString::fromLatin1(kShowFileType)};
    return {QString::fromLatin1(kShowFileType), QString::fromLatin1(kAsciiType)};
}

bool QZCueDocument::hasSnapshotsDirectory() const
{
    const QString folder = CTUserDefaults::standardUserDefaults().stringForKey(kSnapshotDirectoryKey);
    return !folder.isEmpty() && QFileInfo(stringByExpandingTildeInPath(folder)).isDir();
}

QString QZCueDocument::nameForAuxWindowTitle() const
{
    return QFileInfo(displayName()).completeBaseName();
}

namespace {

QString snapshotFolder()
{
    return stringByExpandingTildeInPath(CTUserDefaults::standardUserDefaults().stringForKey(kSnapshotDirectoryKey));
}

// Beside another console, this one's untitled shows keep their copies in a
// folder of their own, where no launch looks for shows to reopen: they are
// never taken into the other console, and are there to be opened by hand
// when this one ends without saving them.
QString untitledCopyFolder()
{
    const QString folder = snapshotFolder();
    if (folder.isEmpty() || !QZBesideAnotherConsole::isBeside())
        return folder;
    return QDir(folder).filePath(QLatin1String(QZCueDocument::kSecondConsoleCopiesFolderName));
}

// The full path of a show file, spelled one way: the file's own path once it
// exists, the cleaned absolute path before.
QString canonicalShowPath(const QString &showPath)
{
    const QFileInfo info(showPath);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool writeSnapshotFile(const QString &fileName, const QByteArray &data)
{
    const QString folder = snapshotFolder();
    CTError error;
    if (writeFileSafely(QDir(folder).filePath(fileName), data, &error))
        return true;
    CTLog::reportStatusLevel(error.description(), StatusLevelError);
    return false;
}

} // namespace

bool QZCueDocument::saveSnapshotData(const QByteArray &data)
{
    if (data.isEmpty() || !hasSnapshotsDirectory())
        return false;
    QString stamp = CTStringUtilities::timestamp();
    stamp.replace(u':', u'_');
    return writeSnapshotFile(
        fittingFileName(snapshotFolder(), nameForAuxWindowTitle(), QStringLiteral("_%1.qzcues").arg(stamp)), data);
}

bool QZCueDocument::saveTemporaryFile()
{
    m_temporaryCopyDue = false;
    m_copySnapshot.reset();
    if (m_temporaryCopyDiscarded || !CTUserDefaults::standardUserDefaults().boolForKey(kSaveTemporaryKey))
        return false;
    auto snapshot = std::make_unique<QZShowSnapshot>(m_cues, m_cueCopies);
    snapshot->copyCues(std::chrono::steady_clock::duration::max());
    m_cueCopies = snapshot->copies();
    return writeTemporaryCopyFrom(std::move(snapshot), true);
}

bool QZCueDocument::writeTemporaryCopyFrom(std::unique_ptr<QZShowSnapshot> snapshot, bool whole)
{
    // Open read-only here: the copy of this show is the console's that holds it.
    if (!fileHeldElsewhere(*this).isEmpty())
        return false;
    const QString path = temporaryCopyPath();
    if (path.isEmpty())
        return false;
    auto cueList = m_cues->xmlObjectWithoutCues();
    auto root = xmlObjectWithCueList(cueList);
    // The copy says whose it is, so it is never offered for another show.
    if (!fileURL().isEmpty())
        root->addChildWithIdent(QLatin1String(kTemporaryCopyOfElement))->setData(canonicalShowPath(fileURL()));
    snapshot->setTree(std::move(root), std::move(cueList));
    // A show that differs from its file only in how it is seen (a window
    // moved, a mode switched, a GO) has no unsaved work for a copy to keep:
    // a copy would be offered as such after a crash. Until the show is seen
    // to differ, the writer compares its contents with the file's before it
    // writes (which costs as much as the copy).
    const QByteArray digest = m_savedContentDigest;
    if (digest.isEmpty()) {
        if (!m_lastTemporaryCopyPath.isEmpty() && m_lastTemporaryCopyPath != path)
            removeCopyFiles(m_lastTemporaryCopyPath);
        m_lastTemporaryCopyPath = path;
    }
    // Beside another console a copy is always whole: it may be opened by
    // hand while that console runs, and no launch settles its changes.
    if (!m_copyChanges)
        m_copyChanges = std::make_shared<QZTemporaryCopyChanges>();
    auto changes = QZBesideAnotherConsole::isBeside() ? nullptr : m_copyChanges;
    const auto alive = std::weak_ptr<int>(m_lifeToken);
    const quint64 generation = m_copyGeneration;
    QZBackgroundFileWriter::shared().writeMade(
        path,
        [this, alive, generation, digest, path, whole, changes,
         snapshot = std::shared_ptr<QZShowSnapshot>(std::move(snapshot))]() -> std::optional<QByteArray> {
            QZShowSnapshot::Text text = snapshot->takeText(digest.isEmpty() ? nullptr : tidyForContentDigest);
            if (!digest.isEmpty()) {
                const bool differs = text.tidiedDigest != digest;
                postToMainThread([this, alive, generation, digest, path, differs] {
                    if (alive.lock())
                        temporaryCopyTurnedOut(generation, digest, path, differs);
                });
                if (!differs)
                    return std::nullopt;
            }
            if (changes && !whole && changes->writeChanges(path, text)) {
                postToMainThread([this, alive] {
                    if (alive.lock())
                        temporaryCopyWritten(QString());
                });
                return std::nullopt;
            }
            QByteArray bytes = text.file();
            if (changes)
                changes->wholeMade(path, text, bytes);
            return bytes;
        },
        [this, alive, changes](const QString &failure) {
            if (changes)
                changes->wroteWhole(failure.isEmpty());
            postToMainThread([this, alive, failure] {
                if (alive.lock())
                    temporaryCopyWritten(failure);
            });
        });
    return true;
}

void QZCueDocument::temporaryCopyTurnedOut(quint64 generation, const QByteArray &comparedDigest,
                                           const QString &path, bool differs)
{
    // A save, a discard or a reread since made the comparison moot.
    if (generation != m_copyGeneration || comparedDigest != m_savedContentDigest)
        return;
    if (differs) {
        // Seen to differ: later copies are not compared.
        m_savedContentDigest.clear();
        if (!m_lastTemporaryCopyPath.isEmpty() && m_lastTemporaryCopyPath != path)
            removeCopyFiles(m_lastTemporaryCopyPath);
        m_lastTemporaryCopyPath = path;
        return;
    }
    // Only the copy this session wrote: one left by the last session is
    // the operator's to take or keep.
    if (!m_lastTemporaryCopyPath.isEmpty())
        removeTemporaryCopies();
    temporaryCopyWritten(QString());
}

void QZCueDocument::temporaryCopyWritten(const QString &failure)
{
    if (failure == m_temporaryCopyProblem)
        return;
    m_temporaryCopyProblem = failure;
    if (m_temporaryCopyProblemChanged)
        m_temporaryCopyProblemChanged(failure);
}

QString QZCueDocument::temporaryCopyFolder()
{
    return snapshotFolder();
}

QString QZCueDocument::temporaryCopyPath() const
{
    return fileURL().isEmpty() ? temporaryFilePathForUntitledKey(untitledKey()) : temporaryFilePathForShow(fileURL());
}

QString QZCueDocument::untitledKey() const
{
    if (m_untitledKey.isEmpty())
        m_untitledKey = QUuid::createUuid().toString(QUuid::Id128).left(12);
    return m_untitledKey;
}

void QZCueDocument::adoptUntitledKey(const QString &key)
{
    m_untitledKey = key;
}

QString QZCueDocument::temporaryFilePathForUntitledKey(const QString &key)
{
    const QString folder = untitledCopyFolder();
    if (folder.isEmpty() || key.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("Untitled~%1~tmp.qzcues").arg(key));
}

QString QZCueDocument::secondConsoleCopiesFolder()
{
    const QString folder = snapshotFolder();
    return folder.isEmpty() ? folder : QDir(folder).filePath(QLatin1String(kSecondConsoleCopiesFolderName));
}

QList<QPair<QString, QString>> QZCueDocument::untitledTemporaryCopies(const QString &folder)
{
    QList<QPair<QString, QString>> copies;
    if (folder.isEmpty())
        return copies;
    const QString before = QStringLiteral("Untitled~");
    const QString after = QStringLiteral("~tmp.qzcues");
    for (const QFileInfo &file : QDir(folder).entryInfoList({before + QLatin1Char('*') + after}, QDir::Files, QDir::Time)) {
        const QString name = file.fileName();
        copies.append({name.mid(before.size(), name.size() - before.size() - after.size()), file.absoluteFilePath()});
    }
    return copies;
}

void QZCueDocument::removeTemporaryCopies()
{
    // Open read-only here: the copy is the holder's, this show wrote none.
    if (!fileHeldElsewhere(*this).isEmpty())
        return;
    if (!m_lastTemporaryCopyPath.isEmpty())
        removeCopyFiles(m_lastTemporaryCopyPath);
    const QString path = temporaryCopyPath();
    if (!path.isEmpty() && path != m_lastTemporaryCopyPath)
        removeCopyFiles(path);
    m_lastTemporaryCopyPath.clear();
}

void QZCueDocument::removeCopyFiles(const QString &path)
{
    // Carried out in turn with the writer's other requests for the copy, so
    // no changes written after it are left without their copy.
    QZBackgroundFileWriter::shared().writeMade(path, [path, changes = m_copyChanges]() -> std::optional<QByteArray> {
        if (changes)
            changes->forget(path);
        QZTemporaryCopyChanges::removeCopy(path);
        return std::nullopt;
    });
}

void QZCueDocument::discardTemporaryCopy()
{
    m_temporaryCopyDue = false;
    m_copySnapshot.reset();
    ++m_copyGeneration;
    m_temporaryCopyDiscarded = true;
    removeTemporaryCopies();
}

void QZCueDocument::temporaryCopyWillClose()
{
    if (m_temporaryCopyDiscarded)
        return;
    if (!isDocumentEdited()) {
        // Only the copy this session wrote: a copy declined at launch is
        // the operator's to keep or lose, not a clean close's.
        if (!m_lastTemporaryCopyPath.isEmpty())
            removeTemporaryCopies();
        m_temporaryCopyDue = false;
        m_copySnapshot.reset();
        return;
    }
    // A copy kept up by changes is made whole as the show closes: the show
    // may be opened again in this session, where no launch settles them.
    if (m_temporaryCopyDue || m_lastTemporaryCopyPath.isEmpty() || (m_copyChanges && m_copyChanges->keptUpByChanges()))
        saveTemporaryFile();
}

void QZCueDocument::contentDidChange()
{
    // Edits after a Discard (a quit cancelled later) are kept again.
    m_temporaryCopyDiscarded = false;
    keepLiveNextCueOnList();
    // A renumbered next cue is news to every view of it (inside a bracket,
    // the bracket announces as it closes).
    if (m_entryChangeDepth == 0)
        announceCurrentEntry();
    temporaryCopyWanted();
    if (m_contentChanged)
        m_contentChanged();
}

void QZCueDocument::temporaryCopyWanted()
{
    if (!CTUserDefaults::standardUserDefaults().boolForKey(kSaveTemporaryKey))
        return;
    // The cues the snapshot being taken has gone through may no longer hold
    // what it copied: it compares them all again before it completes.
    if (m_copySnapshot)
        m_copySnapshot->showChanged(m_cues);
    using namespace std::chrono;
    m_lastChange = steady_clock::now();
    if (m_temporaryCopyDue)
        return;
    if (!m_temporaryCopyTimer)
        m_temporaryCopyTimer = std::make_unique<QObject>();
    m_temporaryCopyDue = true;
    const auto spaced = m_temporaryCopyMade + m_temporaryCopyCost * kTemporaryCopySpacing;
    const qint64 wait = std::clamp<qint64>(duration_cast<milliseconds>(spaced - steady_clock::now()).count(),
                                           kTemporaryCopyDelayMs, kTemporaryCopyLongestWaitMs);
    m_temporaryCopyLatest = m_lastChange + milliseconds(kTemporaryCopyLongestWaitMs);
    QTimer::singleShot(int(wait), m_temporaryCopyTimer.get(), [this] { takeTemporaryCopySlice(); });
}

void QZCueDocument::takeTemporaryCopySlice()
{
    using namespace std::chrono;
    // Saved, discarded or written whole meanwhile.
    if (!m_temporaryCopyDue || m_temporaryCopyDiscarded
        || !CTUserDefaults::standardUserDefaults().boolForKey(kSaveTemporaryKey)) {
        m_temporaryCopyDue = false;
        m_copySnapshot.reset();
        return;
    }
    const auto start = steady_clock::now();
    if (!m_copySnapshot) {
        // A snapshot begun while changes keep coming would compare its cues
        // again at the end: it waits for a pause, but no longer than the
        // longest wait.
        const auto pause = m_lastChange + milliseconds(kTemporaryCopyDelayMs);
        if (start < pause && start < m_temporaryCopyLatest) {
            QTimer::singleShot(duration_cast<milliseconds>(std::min(pause, m_temporaryCopyLatest) - start).count() + 1,
                               m_temporaryCopyTimer.get(), [this] { takeTemporaryCopySlice(); });
            return;
        }
        m_copySnapshot = std::make_unique<QZShowSnapshot>(m_cues, m_cueCopies);
        m_copySnapshotCost = {};
    } else if (m_copySnapshot->cueList() != m_cues.get()) {
        // The show's contents were replaced (a revert).
        m_copySnapshot->showChanged(m_cues);
    }
    // An edit recorded but not yet told (its group closes at the end of
    // this pass of the event loop) would be half in the snapshot: it is not
    // completed then.
    const bool copied =
        m_copySnapshot->copyCues(duration_cast<steady_clock::duration>(milliseconds(kTemporaryCopySliceMs)),
                                 !undoManager().hasEditInOpenGroup());
    if (!copied) {
        m_copySnapshotCost += steady_clock::now() - start;
        QTimer::singleShot(undoManager().hasEditInOpenGroup() ? kTemporaryCopySliceMs : 0,
                           m_temporaryCopyTimer.get(), [this] { takeTemporaryCopySlice(); });
        return;
    }
    m_temporaryCopyDue = false;
    m_cueCopies = m_copySnapshot->copies();
    writeTemporaryCopyFrom(std::exchange(m_copySnapshot, nullptr));
    m_temporaryCopyMade = steady_clock::now();
    m_temporaryCopyCost = m_copySnapshotCost + (m_temporaryCopyMade - start);
}

QString QZCueDocument::showPathKey(const QString &showPath)
{
    const QByteArray hash =
        QCryptographicHash::hash(canonicalShowPath(showPath).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(hash.left(12));
}

QString QZCueDocument::temporaryFilePathForShow(const QString &showPath)
{
    const QString folder = snapshotFolder();
    if (folder.isEmpty() || showPath.isEmpty())
        return {};
    return QDir(folder).filePath(fittingFileName(folder, QFileInfo(showPath).completeBaseName(),
                                                 QStringLiteral("~%1~tmp.qzcues").arg(showPathKey(showPath))));
}

QString QZCueDocument::keptCopyPathForShow(const QString &showPath, const QString &copyPath)
{
    const QFileInfo copy(copyPath);
    const QString folder = copy.absolutePath();
    const QString stem = QFileInfo(showPath).completeBaseName();
    const QString date = copy.lastModified().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    // Another show of the same name may have kept its changes of the same
    // second: that copy is never written over.
    for (int n = 1;; ++n) {
        const QString ending = n == 1 ? QStringLiteral(" unsaved %1.qzcues").arg(date)
                                      : QStringLiteral(" unsaved %1 (%2).qzcues").arg(date).arg(n);
        const QString path = QDir(folder).filePath(fittingFileName(folder, stem, ending));
        if (!QFileInfo::exists(path))
            return path;
    }
}

QString QZCueDocument::showPathOfTemporaryCopy(const QString &copyPath, bool *readable)
{
    QFile file(copyPath);
    CTError error;
    const auto root = file.open(QIODevice::ReadOnly) ? showFileRootWithData(file.readAll(), &error) : nullptr;
    if (readable)
        *readable = root != nullptr;
    if (!root)
        return {};
    const auto owner = root->oneChildWithIdent(QLatin1String(kTemporaryCopyOfElement));
    return owner ? owner->data() : QString();
}

} // namespace tessaline
