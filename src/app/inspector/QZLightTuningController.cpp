/*
 * Shows the highlighted channels' parameters of the current cue as a list of levels and sends
 * changes to them through the document editors. reload rebuilds the list and derives the selected
 * row, the colour, the colour sliders and the controller feedback from it, in that order. Level
 * edits from text, drags, sliders and controllers are addressed by row and mostly meet in
 * setLevelAtIndexUpdate; colours and named values go through their own editors. Rows hold just
 * until the next reload, so the selection is remembered by subindex. Edits made with update set
 * queue one shared reload.
 */
#include "app/inspector/QZLightTuningController.h"

#include "app/TessalineAppDelegate.h"
#include "commandline/QZColorEditor.h"
#include "commandline/QZDefinedValueEditor.h"
#include "commandline/QZDocumentEditor.h"
#include "cues/ChannelColorPreview.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZQChannel.h"
#include "cues/QZTrackedLevels.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTTextConversions.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZColorLibrary.h"
#include "patch/QZColorMixType.h"
#include "patch/QZColorSubindexArray.h"
#include "patch/QZDMXTable.h"
#include "patch/QZDMXTableEntry.h"
#include "patch/QZSubchannel.h"
#include "patch/QZChannelTemplate.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "remote/RemoteCommandStrings.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaline {

namespace {

// Below half a DMX step of brightness a colour mix gives no light.
constexpr double kNoLightBrightness = 0.5 / 255.0;
// The parameters of the colour-mixing models (CIE x to mint).
constexpr qint64 kFirstColorMixSubindex = 16;
constexpr qint64 kLastColorMixSubindex = 35;

float clampLevel(double level)
{
    return float(std::clamp(level, 0.0, 100.0));
}

bool isBeamSubindex(qint64 s)
{
    return s == QZLightTuningController::kIris || s == QZLightTuningController::kBeam
        || s == QZLightTuningController::kEdge;
}

} // namespace

QZLightTuningController::QZLightTuningController(QZCueDocument &document, QZDocumentEditor &editor)
    : m_doc(document)
    , m_editor(editor)
    , m_colorEditor(std::make_unique<QZColorEditor>(editor))
    , m_definedValues(std::make_unique<QZDefinedValueEditor>(editor))
{
}

QZLightTuningController::~QZLightTuningController()
{
    // A drag still running would leave the document's undo manager inside an open group. endDrag
    // closes the group at depth 0, so nested begins are unwound one by one.
    while (m_dragDepth > 0)
        endDrag();
}

void QZLightTuningController::reload()
{
    // Cleared first, so that a reload already queued by scheduleReload finds nothing left to do
    // when it runs.
    m_reloadPending = false;
    m_levellist.resetList();
    std::shared_ptr<const QZCue> cue = m_doc.currentCueForMode(m_doc.displayMode());
    const auto setup = m_doc.channelsSetup();
    // A cue of the list shows the levels it plays; the live cue its own.
    if (cue && m_doc.cues()->indexOfCue(cue.get()) != QZCue::kNotFound)
        cue = m_doc.trackedLevels().playedLevels(cue);
    // Without a cue or a setup the list stays empty, and the steps below then clear the colour and
    // the sliders.
    if (cue && setup)
        m_levellist.addHilitedChannelsOfCue(*cue, *setup);
    // Row numbers shift when the list is rebuilt, so the selection is found again by its
    // parameter. m_lastSubindexSelected is left alone when the parameter is missing, which lets a
    // later reload select it once it is back.
    m_selectedRow = m_levellist.indexForSubindex(m_lastSubindexSelected);
    setupColor();
    setupColorSliders();
    synchOSCOut();
    if (m_reloaded)
        m_reloaded();
}

qint64 QZLightTuningController::rowToSelect() const
{
    return m_selectedRow;
}

void QZLightTuningController::setSelectedRow(qint64 row)
{
    // A row outside the list clears the selection but keeps the remembered subindex, so the next
    // reload can select that parameter again.
    m_selectedRow = row >= 0 && row < m_levellist.count() ? row : -1;
    if (m_selectedRow >= 0)
        m_lastSubindexSelected = m_levellist.subindexAtIndex(m_selectedRow);
}

QString QZLightTuningController::levelText(float level)
{
    return percentToLevelText(level);
}

bool QZLightTuningController::setLevelTextAtIndex(const QString &text, qint64 row)
{
    if (row < 0 || row >= m_levellist.count())
        return false;
    const QString trimmed = text.trimmed();
    double level = 100.0;
    // "FL" in either case keeps the 100 set above. Other text is tried as a decimal number first
    // and as hexadecimal after that fails; both results must pass the range check, so "55.5" is
    // taken while "-5" and "101" are refused.
    if (trimmed.compare(QLatin1String("fl"), Qt::CaseInsensitive) != 0) {
        bool ok = false;
        level = trimmed.toDouble(&ok);
        // A hexadecimal level ("H80") reads as the command line reads it.
        if (!ok && trimmed.startsWith(QLatin1Char('h'), Qt::CaseInsensitive) && trimmed.size() > 1) {
            level = percentFromLevelString(trimmed);
            ok = true;
        }
        if (!ok || !std::isfinite(level) || level < 0.0 || level > 100.0) {
            if (m_message)
                m_message(QStringLiteral("\"%1\" is not a level: type 0 to 100 or FL.").arg(trimmed));
            // A refused text changes no level; the reload lets the view put the current one back
            // in the field.
            reload();
            return false;
        }
    }
    // No update is asked for because the reload follows directly.
    setLevelAtIndexUpdate(float(level), row, false);
    reload();
    return true;
}

// The common path for an edit of one row: the editor writes the level into the highlighted
// channels, then the controllers get their feedback. Nothing here writes m_levellist, so it shows
// the new level after a reload, which update queues; a caller passing false has to see to that
// itself.
void QZLightTuningController::setLevelAtIndexUpdate(float level, qint64 row, bool update)
{
    const qint64 subindex = m_levellist.subindexAtIndex(row);
    if (subindex < 0)
        return;
    m_editor.setHighlightedChannelsLevelSubindexUpdate(clampLevel(level), subindex, update);
    sendOSCLevelSubindex(level, subindex);
    if (update)
        scheduleReload();
}

void QZLightTuningController::setSubindexLevelUpdate(qint64 subindex, double level, bool update)
{
    // The parameter may have no row among the highlighted channels; the edit is then dropped.
    const qint64 row = m_levellist.indexForSubindex(subindex);
    if (row >= 0)
        setLevelAtIndexUpdate(float(level), row, update);
}

void QZLightTuningController::beginDrag()
{
    // Begins may nest, and the outermost one opens the undo group.
    if (m_dragDepth++ == 0) {
        m_doc.undoManager().beginUndoGrouping();
        // One step for the whole drag, whatever it moved.
        if (m_doc.undoManager().groupingLevel() == 1)
            m_doc.undoManager().setActionName(QStringLiteral("Level Drag"));
    }
}

void QZLightTuningController::endDrag()
{
    // An end without a begin is ignored; counting it would make the depth negative, and the next
    // beginDrag would then open no group.
    if (m_dragDepth == 0)
        return;
    if (--m_dragDepth == 0)
        m_doc.undoManager().endUndoGrouping();
}

void QZLightTuningController::deltaBeamIris(double delta)
{
    // Beam is preferred where the list has both, iris is the fallback, and with neither nothing
    // happens. The sum is clamped, so 95 with a delta of 10 gives 100.
    const qint64 subindex = hasSubindex(kBeam) ? kBeam : kIris;
    if (hasSubindex(subindex))
        setSubindexLevelUpdate(subindex, clampLevel(levelForSubindex(subindex) + delta), true);
}

void QZLightTuningController::homeSubindicesUpdate(std::initializer_list<qint64> subindices, bool update)
{
    for (const qint64 subindex : subindices) {
        if (const auto subchannel = m_levellist.subchannelForSubindex(subindex))
            setSubindexLevelUpdate(subindex, subchannel->home(), update);
    }
}

void QZLightTuningController::levelHomePushed()
{
    // Without a selected row there is no subchannel, and the button does nothing.
    if (const auto subchannel = m_levellist.subchannelForIndex(m_selectedRow)) {
        setLevelAtIndexUpdate(float(subchannel->home()), m_selectedRow, false);
        reload();
    }
}

QZLightTuningController::XYValues QZLightTuningController::xyValuesForSelection() const
{
    // The selected one of pan and tilt is the vertical value and its partner the horizontal one,
    // so selecting the other swaps the axes. Another parameter has no horizontal value, and its
    // level is cut to a whole number: 49.8 shows as 49.
    const qint64 subindex = m_levellist.subindexAtIndex(m_selectedRow);
    if (subindex == kTilt)
        return {levelForSubindex(kPan), levelForSubindex(kTilt)};
    if (subindex == kPan)
        return {levelForSubindex(kTilt), levelForSubindex(kPan)};
    if (subindex >= 0)
        return {std::nullopt, std::trunc(m_levellist.levelForIndex(m_selectedRow))};
    return {};
}

void QZLightTuningController::xyControlChanged(bool horizontal, double xpercent, double ypercent)
{
    const qint64 subindex = m_levellist.subindexAtIndex(m_selectedRow);
    if (subindex == kTilt || subindex == kPan) {
        // Mirrors xyValuesForSelection and must keep the same axes: with tilt selected, a
        // horizontal move sets pan to xpercent and a vertical one sets tilt to ypercent. One call
        // writes one axis. For other parameters horizontal moves are ignored.
        const qint64 other = subindex == kTilt ? kPan : kTilt;
        setSubindexLevelUpdate(horizontal ? other : subindex, horizontal ? xpercent : ypercent, true);
    } else if (subindex >= 0 && !horizontal) {
        setLevelAtIndexUpdate(float(ypercent), m_selectedRow, true);
    }
}

void QZLightTuningController::scheduleReload()
{
    // However many levels change in one pass, the tab reloads once.
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    // The queued call runs from the event loop, after the edits of the current pass. It tests the
    // flag again because a direct reload may have run in between, and it is dropped if m_context
    // is destroyed first.
    QMetaObject::invokeMethod(&m_context, [this] { if (m_reloadPending) reload(); }, Qt::QueuedConnection);
}

// ---- colour ----

void QZLightTuningController::setupColor()
{
    // setColor has already put the chosen colour and its title in place; working them out again
    // from the levels would overwrite them.
    if (m_settingByColor)
        return;
    m_previewColor.reset();
    m_colorTitle.clear();
    // The preview reads the list's levels; a colour frame's names come from
    // the subchannel of the channel that brought it.
    QZQChannel channel;
    QZQLevelList levels;
    std::shared_ptr<QZChannelTemplate> frameTemplate;
    // Copies the listed levels into a temporary channel, as the colour computation takes a channel
    // and a template. If several references are frames, the last one supplies the template.
    for (const auto &ref : m_levellist.references()) {
        QZQLevel level(ref.subindex);
        level.setLevel(ref.level);
        levels.push_back(level);
        if (ref.subindex == kFrame)
            frameTemplate = ref.channelTemplate;
    }
    if (levels.empty())
        return;
    channel.setLevels(std::move(levels));
    // With no frame template, the first parameter's stands in. The list has at least one reference
    // here, since an empty one returned above.
    if (!frameTemplate)
        frameTemplate = m_levellist.references().first().channelTemplate;
    if (!frameTemplate)
        return;
    m_previewColor = colorWithChannelTemplate(channel, *frameTemplate);
    if (!m_previewColor)
        return;
    // The frame's name names the colour only where the frame makes it: with
    // colour-mixing parameters highlighted too, the mix does.
    QZColorSubindexArray colours;
    channel.addLevelsToColorSubindexArray(colours);
    // The name comes from the frame's own defined values when the colour parameters amount to a
    // scroller alone; otherwise the title is looked up in the library from the mixed colour.
    const bool scroller = colorMixTypeOfCollection(colours) == QZColorMixScroller;
    if (const auto frame = m_levellist.refForSubindex(kFrame); scroller && frame && frame->subchannel
        && !frame->subchannel->arrayOfDefinedValues().isEmpty()) {
        const QString name = frame->subchannel->valueForDefinedValueAtLevel(frame->level);
        m_colorTitle = QStringLiteral("%1 %2").arg(name, QZColorLibrary::sharedFullNameForName(name));
        return;
    }
    // The brightness test needs the RGB form. The limit is 0.5 / 255, about 0.00196, so a
    // brightness of 0.001 leaves the title empty while the preview colour stays set.
    m_previewColor = m_previewColor->colorUsingColorSpace(CTColor::Space::GenericRGB);
    // A mix that gives no light is no gel: the nearest entry to black (a
    // grey) would name a colour the well does not show.
    if (m_previewColor->brightnessComponent() < kNoLightBrightness)
        return;
    if (const auto entry = QZColorLibrary::findClosestToColor(*m_previewColor))
        m_colorTitle = entry->titleString();
}

bool QZLightTuningController::takesColor() const
{
    // One suitable parameter is enough. A mixing parameter counts by its number alone, whereas a
    // frame needs defined values to choose a colour from.
    for (const auto &ref : m_levellist.references()) {
        if (ref.subindex >= kFirstColorMixSubindex && ref.subindex <= kLastColorMixSubindex)
            return true;
        if (ref.subindex == kFrame && ref.subchannel && !ref.subchannel->arrayOfDefinedValues().isEmpty())
            return true;
    }
    return false;
}

std::optional<QStringList> QZLightTuningController::frameDefinedValueTitles() const
{
    // No frame gives nullopt, which callers can tell from a frame whose list of values is empty.
    if (const auto frame = m_levellist.subchannelForSubindex(kFrame))
        return frame->arrayOfDefinedValues();
    return std::nullopt;
}

void QZLightTuningController::setColor(const CTColor &color)
{
    // Held until the reload below has finished, so that setupColor keeps the title and preview set
    // here.
    m_settingByColor = true;
    CTUndoManager &undo = m_doc.undoManager();
    // The editor may register several changes; the group makes them one undo step. It is closed
    // before a refusal is reported, which keeps whatever the message handler does out of that
    // step.
    undo.beginUndoGrouping();
    undo.setActionNameIfUnnamed(QStringLiteral("Set Colour"));
    const QString refused = m_colorEditor->setHighlightedChannelsColorUpdate(color, true);
    undo.endUndoGrouping();
    if (!refused.isEmpty() && m_message)
        m_message(refused);
    // Black or nearly black gets no title, by the same limit as in setupColor. Otherwise the
    // frame's own titles go into the search for the closest entry.
    const auto entry = color.colorUsingColorSpace(CTColor::Space::GenericRGB).brightnessComponent() < kNoLightBrightness
                           ? nullptr
                           : QZColorLibrary::findClosestToColorTitleList(color, frameDefinedValueTitles());
    m_colorTitle = entry ? entry->titleString() : QString();
    // Title and preview are set before the reload because the reloaded handler, called from within
    // it, reads them.
    m_previewColor = color;
    reload();
    m_settingByColor = false;
}

void QZLightTuningController::copyColor()
{
    if (TessalineAppDelegate *app = TessalineAppDelegate::sharedDelegate(); app && m_previewColor)
        app->setChannelPasteboardColor(*m_previewColor);
}

void QZLightTuningController::pasteColor()
{
    // Goes through setColor, so a paste is one undo step and its refusals are reported the same
    // way.
    if (TessalineAppDelegate *app = TessalineAppDelegate::sharedDelegate())
        setColor(app->channelPasteboardColor());
}

void QZLightTuningController::colorTitleChanged(const QString &text)
{
    // Kept in a member because the chooser gets a reference to it and may still use it after this
    // method returns. The next typed title replaces it.
    m_finder = std::make_shared<QZColorEntryFinder>(this, QVariant());
    m_finder->setPreferredTitleList(frameDefinedValueTitles());
    // True means the text did not settle on one entry, and the chooser takes over; its choice
    // arrives in resultReturnedFromQZColorEntryFinder. False leaves either a selected entry,
    // applied at once, or none, which is reported.
    if (m_finder->findColorEntryWithStringModalWindowUndoManager(text, nullptr, &m_doc.undoManager())) {
        if (m_openChooser)
            m_openChooser(*m_finder);
        return;
    }
    if (const auto entry = m_finder->selectedEntry())
        applyColorEntry(*entry);
    else if (m_message)
        m_message(QStringLiteral("No colour named \"%1\".").arg(text));
}

void QZLightTuningController::applyColorEntry(const QZColorEntry &entry)
{
    CTUndoManager &undo = m_doc.undoManager();
    undo.beginUndoGrouping();
    undo.setActionNameIfUnnamed(QStringLiteral("Set Colour %1").arg(entry.titleString()));
    const QString refused = m_colorEditor->setHighlightedChannelsWithColorEntryUpdate(entry, true);
    undo.endUndoGrouping();
    if (!refused.isEmpty() && m_message)
        m_message(refused);
    // The order is the reverse of setColor's: m_settingByColor is not set, so the reload works out
    // a title and preview from the levels, and the entry's own then replace them. The reloaded
    // handler is called a second time so that the view picks these up.
    reload();
    m_colorTitle = entry.titleString();
    if (entry.color())
        m_previewColor = entry.color();
    if (m_reloaded)
        m_reloaded();
}

QZColorLibrary::Ptr QZLightTuningController::colorsForColorEntryFinder()
{
    return QZColorLibrary::library();
}

void QZLightTuningController::resultReturnedFromQZColorEntryFinder(QZColorEntryFinder &finder)
{
    // A finder that comes back without an entry leaves the colour as it was.
    if (const auto entry = finder.selectedEntry())
        applyColorEntry(*entry);
}

QString QZLightTuningController::colorSliderLabelStringForSubindex(qint64 subindex)
{
    static const char *const labels[] = {"H",  "S",  "Cn", "Mg", "Yl", "Rd", "Gn", "Bl", "Ro",
                                         "Am", "In", "Wh", "WW", "CW", "Lm", "UV", "dR", "Mt"};
    // The table has 18 labels for subindices 18 to 35, so 18 gives "H" and 23 gives "Rd". The
    // range and the table have to change together.
    if (subindex < 18 || subindex > 35)
        return QString(QLatin1String(""));
    return QString::fromLatin1(labels[subindex - 18]);
}

void QZLightTuningController::setupColorSliders()
{
    int slot = 0;
    // Fills the slots in list order without gaps and notes the row behind each. If rows 3 and 5
    // are the first colour parameters, slots 0 and 1 point to them. Parameters beyond
    // kColorSliderCount get no slider.
    for (qint64 row = 0; row < m_levellist.count() && slot < kColorSliderCount; ++row) {
        const qint64 subindex = m_levellist.subindexAtIndex(row);
        if (subindex < 18 || subindex > 35)
            continue;
        m_colorSliders[size_t(slot++)] = {row, colorSliderLabelStringForSubindex(subindex),
                                          m_levellist.levelForIndex(row)};
    }
    // Leftover slots are reset; otherwise they would still point at rows of the previous list,
    // which may now hold other parameters.
    for (; slot < kColorSliderCount; ++slot)
        m_colorSliders[size_t(slot)] = {};
}

void QZLightTuningController::colorSliderChanged(int slot, double level)
{
    // A negative row marks a slot with no parameter behind it.
    if (slot < 0 || slot >= kColorSliderCount || m_colorSliders[size_t(slot)].row < 0)
        return;
    setLevelAtIndexUpdate(float(level), m_colorSliders[size_t(slot)].row, true);
}

// ---- defined values ----

QStringList QZLightTuningController::defaultMenuTitles()
{
    return {QStringLiteral("Level"), QStringLiteral("Full"), QStringLiteral("Out"), QStringLiteral("Home")};
}

QZLightTuningController::DefinedValueMenu QZLightTuningController::definedValueMenuForSelection() const
{
    // Three cases: no subchannel gives an empty menu, a subchannel without defined values the
    // default titles, and one with values its own titles with the entry for the current level
    // chosen.
    const auto subchannel = m_levellist.subchannelForIndex(m_selectedRow);
    if (!subchannel)
        return {{}, 0, true};
    const QStringList titles = subchannel->menuTitlesOfDefinedValues();
    if (titles.isEmpty())
        return {defaultMenuTitles(), 0, true};
    return {titles, subchannel->indexForDefinedValueAtLevel(m_levellist.levelForIndex(m_selectedRow)), false};
}

void QZLightTuningController::definedValueSelected(qint64 itemIndex)
{
    const qint64 row = m_selectedRow;
    const auto subchannel = m_levellist.subchannelForIndex(row);
    if (!subchannel)
        return;
    const qint64 subindex = m_levellist.subindexAtIndex(row);
    const QStringList titles = subchannel->menuTitlesOfDefinedValues();
    if (titles.isEmpty()) {
        // These positions follow defaultMenuTitles and must change with it. Item 0, "Level",
        // changes nothing.
        if (itemIndex == 1)
            setLevelAtIndexUpdate(100, row, true);
        else if (itemIndex == 2)
            setLevelAtIndexUpdate(0, row, true);
        else if (itemIndex == 3)
            setLevelAtIndexUpdate(float(subchannel->home()), row, true);
        return;
    }
    if (itemIndex < 0 || itemIndex >= titles.size())
        return;
    // The entry's name is what the other channels' tables share with it.
    const auto entry = subchannel->values() ? subchannel->values()->dmxTableEntryAtIndex(itemIndex) : nullptr;
    if (!entry)
        return;
    const QString title = entry->groupName();
    // Beam, position and colour values are set by name through the defined value editor, for the
    // parameters that belong together. Other parameters take the level stored with the entry, and
    // a negative level is ignored.
    if (isBeamSubindex(subindex))
        m_definedValues->setBeamWithDefinedValue(title);
    else if (subindex == kPan || subindex == kTilt || subindex == kPan + 500 || subindex == kTilt + 500)
        m_definedValues->setPositionWithDefinedValue(title);
    else if (subindex == kFrame || (subindex >= 18 && subindex <= 31))
        m_definedValues->setColorWithDefinedValue(title);
    else {
        const float level = subchannel->levelForDefinedValueAtIndex(itemIndex);
        if (level >= 0)
            setLevelAtIndexUpdate(level, row, true);
        return;
    }
    // The editor calls above bypass setLevelAtIndexUpdate, so the reload has to be queued here.
    scheduleReload();
}

QList<qint64> QZLightTuningController::colorSubindices()
{
    QList<qint64> out{kFrame};
    for (qint64 s = 18; s <= 32; ++s)
        out.append(s);
    return out;
}

void QZLightTuningController::addDefinedValueSubindices(const QString &title, const QList<qint64> &subindices)
{
    const QString name = title.trimmed();
    const auto setup = m_doc.channelsSetup();
    if (name.isEmpty() || !setup)
        return;
    // The highlighted channels' parameters that take the value, each with the level it stores.
    struct Target
    {
        std::shared_ptr<QZSubchannel> subchannel;
        float level;
    };
    // Targets and levels are gathered before anything is written, so cancelling the question
    // leaves the tables untouched and opens no undo group.
    std::vector<Target> targets;
    bool named = false;
    // Each base parameter is tried together with its fine partner, and those not in the list are
    // skipped. Channel numbers start at 1.
    for (const qint64 base : subindices)
        for (const qint64 subindex : {base, base + QZFineSubindexOffset}) {
            if (!m_levellist.containsSubindex(subindex))
                continue;
            const float level = m_levellist.levelForSubindex(subindex);
            for (qint64 ch = 1; ch <= setup->numberOfChannels(); ++ch) {
                if (!setup->highlightForChannelAtNumber(ch))
                    continue;
                const auto channelTemplate = setup->channelTemplateForNumber(ch);
                auto subchannel = channelTemplate ? channelTemplate->subchannelForSubindex(subindex) : nullptr;
                if (!subchannel)
                    continue;
                // One table that already has the name is enough to ask, and the single answer then
                // covers the whole set of targets.
                named = named || (subchannel->values() && subchannel->values()->entryForLabel(name));
                targets.push_back({std::move(subchannel), level});
            }
        }
    // A name is one value: saved again, its entry takes the new levels (a
    // second entry of that name could never be chosen).
    if (named && AlertPresenter::ask(QStringLiteral("A defined value named \u201c%1\u201d exists. Replace it?").arg(name),
                                     QStringLiteral("It takes the current levels of the selected channels."),
                                     {QStringLiteral("Replace"), QStringLiteral("Cancel")}) != 0)
        return;
    CTUndoManager &undo = m_doc.undoManager();
    undo.beginUndoGrouping();
    if (undo.groupingLevel() == 1)
        undo.setActionName(QStringLiteral("Add Defined Value ") + name);
    for (const Target &target : targets) {
        const auto &subchannel = target.subchannel;
        // A missing table is created first and its undo registered before the entry's. Undo runs
        // backwards, so the entry is taken out before the table is dropped. The lambda holds the
        // subchannel, keeping it alive as long as the step exists.
        if (!subchannel->values()) {
            subchannel->setValues(QZDMXTable::DMXTableWithOwner(subchannel.get()));
            undo.registerUndoWithTarget(this, [subchannel] { subchannel->setValues(nullptr); });
        }
        QZDMXTable &table = *subchannel->values();
        // The percentage as a rounded value of 0 to 255: 50 percent is 127.5 and becomes 128.
        const QString value = QString::number(std::lround(target.level * 255.0 / 100.0));
        // An entry of that name is changed in place, both level and value, instead of adding a
        // second one.
        if (const auto existing = table.entryForLabel(name)) {
            table.setLevelForDMXTableEntryModeWithUndo(QString::asprintf("%f", double(target.level)), existing,
                                                       QZDMXTable::PercentMode, &undo);
            table.setValueForDMXTableEntryWithUndo(value, existing, &undo);
            continue;
        }
        auto entry = QZDMXTableEntry::DMXTableEntry();
        entry->setLevel(target.level);
        entry->setValue(value);
        entry->setLabel(name);
        table.addDMXTableEntryWithUndo(entry, &undo);
    }
    undo.endUndoGrouping();
    reload();
}

// ---- MIDI and OSC controllers ----

void QZLightTuningController::setCCControlFromMIDIActionStringLevelVelocity(const QString &action, float level,
                                                                          int velocity)
{
    // The part before "@" names the parameter and the part after it says how to change the level.
    // "CCPan@+e5" raises pan by five steps.
    const bool hasArgument = action.contains(QLatin1Char('@'));
    const QString name = hasArgument ? substringBefore(action, QStringLiteral("@")) : action;
    const QString argument = hasArgument ? substringAfter(action, QStringLiteral("@")) : QString();
    if (!name.startsWith(QLatin1String("CC")))
        return;
    static const std::pair<const char *, qint64> named[] = {{"CCIntensity", kIntensity}, {"CCIris", kIris},
                                                            {"CCBeam", kBeam},           {"CCPan", kPan},
                                                            {"CCTilt", kTilt},           {"CCEdge", kEdge},
                                                            {"CCFrame", kFrame}};
    qint64 subindex = -1;
    for (const auto &[word, s] : named)
        if (name == QLatin1String(word))
            subindex = s;
    if (subindex == kFrame) {
        // A frame stops on its colours.
        if (const auto frame = m_levellist.subchannelForSubindex(kFrame); frame && frame->values())
            level = frame->levelForDefinedValueAtIndex(frame->indexForDefinedValueAtLevel(level));
    } else if (subindex < 0) {
        // Digits are taken as the subindex itself, so "CC23" means 23; other text is looked up as
        // a parameter title.
        const QString rest = name.mid(2);
        subindex = hasNonNumericCharacter(rest) ? m_levellist.subindexForTitle(rest) : rest.toLongLong();
    }
    const qint64 row = m_levellist.indexForSubindex(subindex);
    // A parameter that the highlighted channels do not have is ignored.
    if (row < 0)
        return;
    if (hasArgument) {
        // One DMX step of 255, in percent.
        constexpr double kDMXStep = 0.39215;
        const QString value = replaceVelocityArgumentsInStringLevelVelocity(argument, level, velocity);
        const float current = m_levellist.levelForIndex(row);
        // "home", "-e" and "+e" replace the incoming level; another argument leaves it as it came.
        // From 50, "+e5" gives 50 + 5 * 0.39215, about 51.96, and steps stop at 0 and 100.
        if (value == QLatin1String("home")) {
            if (const auto subchannel = m_levellist.subchannelForIndex(row))
                level = float(subchannel->home());
        } else if (value.startsWith(QLatin1String("-e"))) {
            level = float(std::max(0.0, current - floatValue(value.mid(2)) * kDMXStep));
        } else if (value.startsWith(QLatin1String("+e"))) {
            level = float(std::min(100.0, current + floatValue(value.mid(2)) * kDMXStep));
        }
    }
    ifNeededSetLevelAtIndex(level, row);
}

bool QZLightTuningController::shouldSwitchToChannelTabOnCCMessage()
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("oscmidi_always_live"));
}

void QZLightTuningController::ifNeededSetLevelAtIndex(float level, qint64 row)
{
    // The first message stores its level and row and queues one update. If 10, 20 and 30 arrive
    // for the same row before that runs, 30 alone is set. A message for another row gets a queued
    // call of its own.
    if (!m_setLevelNeeded) {
        m_setLevelNeeded = true;
        m_updateLevel = level;
        m_updateIndex = row;
        QMetaObject::invokeMethod(&m_context, [this] { updateLevel(); }, Qt::QueuedConnection);
    } else if (row == m_updateIndex) {
        // The latest level of a burst wins.
        m_updateLevel = level;
    } else {
        QMetaObject::invokeMethod(&m_context, [this, level, row] { setIndexedLevel(level, row); },
                                  Qt::QueuedConnection);
    }
}

void QZLightTuningController::updateLevel()
{
    // Cleared before the level is set, so that a message arriving meanwhile queues a new update
    // instead of changing one that has already been read.
    m_setLevelNeeded = false;
    const bool continuous =
        CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("osc_allow_continuous_updates"));
    // With the setting off, no reload is queued from here.
    setLevelAtIndexUpdate(m_updateLevel, m_updateIndex, continuous);
}

void QZLightTuningController::setIndexedLevel(float level, qint64 row)
{
    // Another parameter's message while one is pending: set at once, without feedback.
    const qint64 subindex = m_levellist.subindexAtIndex(row);
    if (subindex >= 0)
        m_editor.setHighlightedChannelsLevelSubindexUpdate(clampLevel(level), subindex, true);
    // The reload sends the listed levels out through synchOSCOut.
    scheduleReload();
}

void QZLightTuningController::sendOSCLevelSubindex(double level, qint64 subindex) const
{
    if (!m_feedback)
        return;
    static const std::pair<qint64, const char *> named[] = {{kIntensity, "CCIntensity"}, {kPan, "CCPan"},
                                                            {kTilt, "CCTilt"},           {kIris, "CCIris"},
                                                            {kBeam, "CCBeam"},           {kEdge, "CCEdge"}};
    // Controllers take 0 to 1, so 50 percent goes out as 0.5.
    const float value = float(level / 100.0);
    for (const auto &[s, word] : named)
        if (s == subindex) {
            m_feedback(QLatin1String(word), value);
            return;
        }
    // A parameter outside the table, the frame included, is sent under its number and again under
    // its title, the two forms that incoming actions are also matched by.
    m_feedback(QStringLiteral("CC%1").arg(subindex), value);
    m_feedback(QStringLiteral("CC") + m_levellist.titleForSubindex(subindex), value);
}

void QZLightTuningController::synchOSCOut() const
{
    // Runs at each reload, so controllers follow a change of cue or selection of channels as well
    // as edits made here.
    for (const auto &ref : m_levellist.references())
        sendOSCLevelSubindex(ref.level, ref.subindex);
}

} // namespace tessaline
