/*
 * Offers a channel's defined values as menus, applies a chosen value to the highlighted channels,
 * and carries out the set-up of highlighted channels. A choice is resolved to a subindex, widened
 * to a group of related subindices where it belongs to one, and written as one undoable edit.
 * Channel set-up runs in order: a setup method remembers the channel, the sheet controller is made
 * from a copy of its template, and the finished controller is applied to copies of the document's
 * setups. Those copies replace the originals with undo, and the patch is then checked and
 * reported.
 */
#include "commandline/QZDefinedValueEditor.h"

#include "patch/HighlightedChannelsText.h"

#include "commandline/QZDocumentEditor.h"
#include "document/HomeLevels.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelSetupSheetController.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexSubchannelsRef.h"
#include "platform/CTUserDefaults.h"

namespace tessaline {

namespace {

constexpr char kSetupMinimumOffsetKey[] = "setup_minimum_offset";
constexpr quint64 kPatchOKLevel = 3;

} // namespace

QZDefinedValueEditor::QZDefinedValueEditor(QZDocumentEditor &editor) : m_editor(editor), m_doc(editor.document()) {}

// No setup or no subchannel gives no menu at all, whereas a subchannel without defined values
// gives a menu with empty items.
std::optional<QZDefinedValueMenu> QZDefinedValueEditor::definedValueMenuForChannelAtNumberSubindex(qint64 channel,
                                                                                                   qint64 subindex) const
{
    const auto setup = m_doc.channelsSetup();
    const auto subchannel = setup ? setup->subchannelForNumberSubindex(channel, subindex) : nullptr;
    if (!subchannel)
        return std::nullopt;
    QZDefinedValueMenu menu;
    menu.subindex = subindex;
    menu.items = subchannel->menuTitlesOfDefinedValues();
    return menu;
}

// A current subindex other than 0 gives one flat menu for it; 0 gives a submenu for each of the
// channel's subindices that has values.
std::optional<QZDefinedValueMenu> QZDefinedValueEditor::definedValueMenuForChannelAtNumber(qint64 channel) const
{
    if (m_doc.currentSubindex() != 0)
        return definedValueMenuForChannelAtNumberSubindex(channel, m_doc.currentSubindex());
    const auto setup = m_doc.channelsSetup();
    const auto channelTemplate = setup ? setup->channelTemplateForNumber(channel) : nullptr;
    if (!channelTemplate)
        return std::nullopt;
    std::optional<QZDefinedValueMenu> result;
    for (const auto &reference : channelTemplate->subchannelrefs()) {
        if (reference->subchannels().isEmpty())
            continue;
        // The first subchannel speaks for the whole reference, so values found only in later ones
        // are not offered.
        const QStringList values = reference->subchannels().first()->menuTitlesOfDefinedValues();
        if (values.isEmpty())
            continue;
        // Made on the first submenu, so a channel without defined values answers nullopt rather
        // than an empty menu.
        if (!result)
            result.emplace();
        QZDefinedValueMenu submenu;
        submenu.title = m_doc.titleForSubindex(reference->subindex());
        submenu.subindex = reference->subindex();
        submenu.items = values;
        // Prepending turns the order round: references A, B, C give submenus C, B, A.
        result->submenus.prepend(submenu);
    }
    return result;
}

// The parent title is read back into a subindex only when no current subindex is set. It must be a
// title from titleForSubindex, as the submenus above carry.
void QZDefinedValueEditor::definedValueSelectedForChannelParentTitle(const QString &value, qint64 channel,
                                                                     const QString &parentTitle)
{
    qint64 subindex = m_doc.currentSubindex();
    if (subindex == 0)
        subindex = m_doc.subindexForTitle(parentTitle);
    definedValueSelectedForChannelSubindex(value, channel, subindex);
}

// This method and the five after it fix the subindex and then take the same road as a menu choice,
// so the value still spreads over a group if the subindex belongs to one.
void QZDefinedValueEditor::definedFrameValueSelectedForChannel(const QString &value, qint64 channel)
{
    definedValueSelectedForChannelSubindex(value, channel, kFrameSubindex);
}

void QZDefinedValueEditor::definedPanTiltValueSelectedForChannel(const QString &value, qint64 channel)
{
    definedValueSelectedForChannelSubindex(value, channel, kPanTiltSubindex);
}

void QZDefinedValueEditor::definedGoboValueSelectedForChannel(const QString &value, qint64 channel)
{
    definedValueSelectedForChannelSubindex(value, channel, kGoboSubindex);
}

void QZDefinedValueEditor::definedColorValueSelectedForChannel(const QString &value, qint64 channel)
{
    definedValueSelectedForChannelSubindex(value, channel, kColorSubindex);
}

void QZDefinedValueEditor::definedColorCorrectionValueSelectedForChannel(const QString &value, qint64 channel)
{
    definedValueSelectedForChannelSubindex(value, channel, kColorCorrectionSubindex);
}

void QZDefinedValueEditor::definedCTCValueSelectedForChannel(const QString &value, qint64 channel)
{
    definedValueSelectedForChannelSubindex(value, channel, kCTCSubindex);
}

// Translates an entry's title to the name its group shares, so that one name can be applied to
// several subindices. A missing setup, subchannel, table or entry, or an empty group name, gives
// the value back unchanged.
QString QZDefinedValueEditor::groupNameOfValue(const QString &value, qint64 channel, qint64 subindex) const
{
    const auto setup = m_doc.channelsSetup();
    const auto subchannel = setup ? setup->subchannelForNumberSubindex(channel, subindex) : nullptr;
    const auto table = subchannel ? subchannel->values() : nullptr;
    const auto entry = table ? table->entryForDefinedValueFindTitle(value, true) : nullptr;
    const QString name = entry ? entry->groupName() : QString();
    return name.isEmpty() ? value : name;
}

// The channel only serves to look up the group name. Subindex 7, for example, applies the group
// name to 6, 7 and 12; subindex 40 is in no range, so the value goes unchanged to 40 alone.
void QZDefinedValueEditor::definedValueSelectedForChannelSubindex(const QString &value, qint64 channel,
                                                                  qint64 subindex)
{
    // The value goes to every highlighted channel, not just the one clicked.
    if (subindex >= 2 && subindex <= 5)
        setPositionWithDefinedValue(groupNameOfValue(value, channel, subindex));
    else if (subindex == 6 || subindex == 7 || subindex == 12)
        setBeamWithDefinedValue(groupNameOfValue(value, channel, subindex));
    else if (subindex >= 18 && subindex <= 34)
        setColorWithDefinedValue(groupNameOfValue(value, channel, subindex));
    else
        applyGroup(value, {subindex});
}

// Answers whether some highlighted channel knows the name; false means nothing was changed.
bool QZDefinedValueEditor::setDefinedValueOfHighlightedChannels(const QString &name)
{
    const auto setup = m_doc.channelsSetup();
    if (!setup)
        return false;
    for (qint64 channel = 1; channel <= setup->numberOfChannels(); ++channel) {
        if (!setup->highlightForChannelAtNumber(channel))
            continue;
        const auto channelTemplate = setup->channelTemplateForNumber(channel);
        const qint64 subindex = channelTemplate ? channelTemplate->subindexForDefinedValue(name) : QZChannelsSetup::kNotFound;
        if (subindex != QZChannelsSetup::kNotFound && subindex >= 0) {
            // One call is enough, since it already reaches every highlighted channel; going on
            // would apply the value again for each further match.
            definedValueSelectedForChannelSubindex(name, channel, subindex);
            return true;
        }
    }
    return false;
}

void QZDefinedValueEditor::setPositionWithDefinedValue(const QString &value)
{
    applyGroup(value, {2, 502, 4, 504});
}

void QZDefinedValueEditor::setBeamWithDefinedValue(const QString &value)
{
    applyGroup(value, {6, 7, 12});
}

void QZDefinedValueEditor::setColorWithDefinedValue(const QString &value)
{
    applyGroup(value, {1, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32});
}

void QZDefinedValueEditor::applyGroup(const QString &value, std::initializer_list<qint64> subindices)
{
    // The loop sits inside one edit, so a single undo takes back the value from all the subindices
    // of the group.
    m_editor.undoableEdit(QStringLiteral("Set ") + value, [&] {
        for (const qint64 subindex : subindices)
            m_editor.setDefinedValueOfHighlightedChannelsSubindex(value, subindex);
    });
}

bool QZDefinedValueEditor::setupChannelNumber(qint64 channel)
{
    if (!m_doc.patchOperationOK())
        return false;
    const auto setup = m_doc.channelsSetup();
    if (!setup || !setup->channelTemplateForNumber(channel))
        return false;
    // Remembered for channelSetupSheetController, which must be called after this.
    m_channelToSetup = channel;
    // Each set-up starts with the stored offset at 0 instead of the one left from the last time.
    CTUserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral("0"), QLatin1String(kSetupMinimumOffsetKey));
    return true;
}

bool QZDefinedValueEditor::setupHilitedChannels()
{
    const auto setup = m_doc.channelsSetup();
    // Channel numbers start at 1, so 0 stands for no highlighted channel and the test below stops
    // there.
    m_channelToSetup = setup ? setup->numberOfFirstHighlightedChannel() : 0;
    return m_channelToSetup > 0 && setupChannelNumber(m_channelToSetup);
}

std::unique_ptr<QZChannelSetupSheetController> QZDefinedValueEditor::channelSetupSheetController() const
{
    const auto setup = m_doc.channelsSetup();
    const auto channelTemplate = setup ? setup->channelTemplateForNumber(m_channelToSetup) : nullptr;
    if (!channelTemplate)
        return nullptr;
    // The controller keeps a pointer to the document through this function, so it must not outlive
    // the document.
    auto controller = std::make_unique<QZChannelSetupSheetController>(
        [doc = &m_doc](qint64 subindex) { return doc->titleForSubindex(subindex); });
    // The sheet works on a copy; the patch stays as it is until the controller is handed to
    // setupHighlightedChannelsWithSetupController.
    controller->setupWithChannelTemplateMultipleChannels(channelTemplate->copy(), setup->multipleHighlightedChannels());
    return controller;
}

// Does nothing when the controller has no template or the document no setup; otherwise everything
// from here on is one undo group.
void QZDefinedValueEditor::setupHighlightedChannelsWithSetupController(const QZChannelSetupSheetController &controller)
{
    const auto edited = controller.channelTemplate();
    const auto current = m_doc.channelsSetup();
    if (!edited || !current)
        return;
    const auto currentAlternate = m_doc.altChannelsSetup();
    const bool copyAlternate = controller.shouldCopyToAlternatePatch() && currentAlternate;

    m_editor.beginUndoGroup();
    m_editor.setUndoName(QStringLiteral("Set Up ") + highlightedChannelsText(*current));
    m_editor.updateDisplayForUndo();
    // All changes go into a copy. The current setup stays as it was and is needed again below, to
    // compare old with new.
    const auto setup = current->copy();
    const auto alternate = copyAlternate ? currentAlternate->copy() : nullptr;
    std::shared_ptr<QZChannelTemplate> previous;
    std::shared_ptr<QZChannelTemplate> channelTemplate = edited;
    for (qint64 index = 0; index < setup->numberOfChannels(); ++index) {
        if (!setup->templates().at(size_t(index))->highlight())
            continue;
        // Each channel takes a copy of the template as the previous one left it.
        channelTemplate = channelTemplate->copy();
        // The replacement must be highlighted like the template it displaces, or the channel would
        // drop out of the list of set-up channels gathered below.
        channelTemplate->setHighlight(true);
        setup->replaceChannelTemplateAtIndex(index, channelTemplate);
        const auto &parts = channelTemplate->parts();
        for (qint64 j = 0; j < parts.size(); ++j) {
            // The first channel takes the address from the sheet. Later ones start from the
            // address the previous channel got, so if the controller adds 10, a base of 1 runs 1,
            // 11, 21. A base of 0 stays 0 and gets no offset.
            const qint64 base = parts.at(j)->baseAddress();
            if (!previous)
                parts.at(j)->patchBaseAddressExclusively(base);
            else
                parts.at(j)->patchBaseAddressExclusively(
                    base != 0 ? controller.addressWithBaseAddressOffsetAtIndex(base, j) : 0);
        }
        previous = channelTemplate;
        // The alternate setup may have fewer channels; those beyond its end are skipped. It takes
        // its own copy, so the two setups share no template, and after patching, so the addresses
        // agree.
        if (alternate && index < alternate->numberOfChannels())
            alternate->replaceChannelTemplateAtIndex(index, channelTemplate->copy());
    }
    // The references are built from the templates, so this waits until the last one is replaced
    // and comes before the document gets the setup.
    setup->makeSubchannelRefs();
    m_doc.setChannelsSetupWithUndo(setup);
    if (alternate) {
        alternate->makeSubchannelRefs();
        m_doc.setAlternateChannelsSetupWithUndo(alternate);
    }
    // The document already holds the new setup here, so the old one is passed along to tell which
    // parameters are new.
    sendNewParametersHome(m_doc, m_editor.currentCueForMode(), *current);
    // Channels whose addresses the set-up channels took are named, not left
    // silently unpatched.
    QList<qint64> setUp;
    for (qint64 channel = 1; channel <= setup->numberOfChannels(); ++channel)
        if (setup->highlightForChannelAtNumber(channel))
            setUp.append(channel);
    // Compares the addresses before and after; setUp tells the channels just set up from those
    // that lost out to them.
    if (const QString lost = channelsThatLostAddressesText(*current, *setup, setUp); !lost.isEmpty()) {
        CTLog::reportStatusLevel(lost, StatusLevelError);
        if (m_showMessages)
            m_showMessages();
    }
    checkPatch();
    m_editor.updateDisplayNowForRedo();
    m_editor.endUndoGroup();
}

// A null string means no fault, and a document without a setup counts the same. The test is for
// null, not empty, so an empty but non-null answer would be reported as an error.
void QZDefinedValueEditor::checkPatch()
{
    const auto setup = m_doc.channelsSetup();
    const QString fault = setup ? setup->checkPatch() : QString();
    if (fault.isNull()) {
        CTLog::reportStatusLevel(QStringLiteral("patch OK"), kPatchOKLevel);
        return;
    }
    CTLog::reportStatusLevel(fault, StatusLevelError);
    // The callback is optional; without it the fault is still logged.
    if (m_showMessages)
        m_showMessages();
}

} // namespace tessaline
