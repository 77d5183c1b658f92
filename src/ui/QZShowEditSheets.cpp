/*
 * Adds menu items that ask for a number, a confirmation or a text and pass the answer to the
 * show's edit actions, playback or command line. Each item pairs its action with a validity test
 * built on editing(), to which it adds its own conditions, such as an unlocked patch or a current
 * cue. An answer may come well after that test, so the handlers look up again what they need and
 * drop the answer when the show is closing or the target has gone.
 */
#include "ui/QZShowEditSheets.h"

#include "commandline/QZCommandLineController.h"
#include "commandline/QZEditActions.h"
#include "cues/QZCue.h"
#include "cues/QZCueAnalyzer.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "ui/CTTextEntrySheet.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZTextViewSheetController.h"
#include "ui/ValidatedMenuItems.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace tessaline {

namespace {

// A number typed into a sheet on the show window goes to the operation.
void askForText(QZShowWindowController &show, const QString &message, const QString &detail,
                std::function<void(QZShowWindowController &, const QString &)> run)
{
    // The callback keeps a plain pointer, so the show must still exist when the sheet answers;
    // isClosing() drops an answer that comes while the show closes.
    QZShowWindowController *owner = &show;
    CTTextEntrySheetManager::runTextEntrySheetWithWindow(
        show.mainWindow(),
        [owner, run = std::move(run)](const QString &text) {
            if (!owner->isClosing())
                run(*owner, text);
        },
        message, detail, QString());
}

bool editing(const QZShowWindowController &show)
{
    return !show.isClosing() && show.commandLine() && show.editActions();
}

} // namespace

void QZShowEditSheets::addChannelItems(QMenu &menu, QZShowWindowController &show)
{
    // title and detail are kept as bare pointers by the item's action, so callers must pass string
    // literals or other text that outlives the menu.
    const auto channelSheet = [&menu, &show](const char *title, const char *detail, bool insert) {
        ValidatedMenuItems::addItem(
            menu, QLatin1String(title) + QStringLiteral("…"),
            [&show, title, detail, insert] {
                askForText(show, QLatin1String(title), QLatin1String(detail),
                           [insert, title](QZShowWindowController &s, const QString &text) {
                               // Fetched when the answer comes, not when the sheet opens, as the
                               // edit actions may be gone by then.
                               QZEditActions *actions = s.editActions();
                               if (!actions)
                                   return;
                               // Undo names the channel it takes out or puts back.
                               CTUndoManager &history = s.document().undoManager();
                               // The group gathers what the edit registers under one name: an
                               // answer of " 12 " gives "Insert Channel 12". It is ended whether
                               // or not the edit succeeds, so that begin and end stay balanced;
                               // only the display update depends on success.
                               history.beginUndoGrouping();
                               history.setActionName(QLatin1String(title) + QLatin1Char(' ') + text.trimmed());
                               const bool done = insert ? actions->doInsertChannel(text) : actions->doDeleteChannel(text);
                               history.endUndoGrouping();
                               if (done)
                                   s.updateDisplay();
                           });
            },
            [&show] { return editing(show) && !show.document().patchIsLocked(); });
    };
    menu.addSeparator();
    channelSheet("Insert Channel", "Enter number for the new channel.", true);
    channelSheet("Delete Channel", "Enter channel number to delete.", false);
}

void QZShowEditSheets::addClearSubsItem(QMenu &menu, QZShowWindowController &show)
{
    ValidatedMenuItems::addItem(
        menu, QStringLiteral("Clear Subs…"),
        [&show] {
            AlertRequest question;
            question.messageText = QStringLiteral("Clear Live Sub Levels?");
            question.buttonTitles = {QStringLiteral("OK"), QStringLiteral("Cancel")};
            // Answer 0 is the first title, OK. Playback is tested after the question because the
            // item's own validity test was made before it.
            if (AlertPresenter::current()->runModal(question) == 0 && show.playback()) {
                show.playback()->clearAllSubmasters();
                show.updateCueDisplay();
            }
        },
        [&show] { return editing(show) && show.playback(); });
}

void QZShowEditSheets::addAnalyzeCueItem(QMenu &menu, QZShowWindowController &show)
{
    ValidatedMenuItems::addItem(
        menu, QStringLiteral("Analyze Cue…"),
        [&show] {
            QZConsoleMainWindow *window = show.mainWindow();
            // One analysis sheet at a time: a second asks shows nothing new.
            if (!window || window->findChild<QZTextViewSheetController *>(QStringLiteral("analyzeCueSheet")))
                return;
            QZCueDocument &doc = show.document();
            const auto cue = doc.currentCueForMode(doc.displayMode());
            if (!cue)
                return;
            const auto analyzer =
                QZCueAnalyzer::cueAnalyzerWithChannelsSetupSubindex(doc.channelsSetup().get(), doc.currentSubindex());
            // Held weakly so that an open sheet does not keep a removed cue alive; lock() then
            // gives null and the text is dropped.
            std::weak_ptr<QZCue> analysed = cue;
            QZShowWindowController *owner = &show;
            auto *sheet = new QZTextViewSheetController(window, [owner, analysed](QZTextViewSheetController &s, int code) {
                const auto target = analysed.lock();
                // Only code 1 writes the sheet's text to the cue, as an undoable edit; with other
                // codes the sheet just goes away.
                if (code == 1 && target && !owner->isClosing()) {
                    QZCommandLineController *commandLine = owner->commandLine();
                    if (commandLine)
                        commandLine->editor().undoableEdit(
                            [&] { owner->document().appendCueWhat(target, s.attributedReturnString()); });
                }
                // Deleted later because this handler is given the sheet itself, which may still be
                // running the call.
                s.deleteLater();
            });
            // The check at the top of this action finds an open sheet by this name, so the two
            // strings must stay the same.
            sheet->setObjectName(QStringLiteral("analyzeCueSheet"));
            sheet->setWindowTitle(QStringLiteral("Analyze Cue"));
            sheet->setTextFromString(analyzer->analyzeCue(*cue));
            sheet->open();
        },
        [&show] {
            return editing(show) && show.document().currentCueForMode(show.document().displayMode()) != nullptr;
        });
}

void QZShowEditSheets::addTrackingItems(QMenu &menu, QZShowWindowController &show)
{
    // The block item's handlers keep this reference, so the document must live as long as the
    // menu's items.
    QZCueDocument &doc = show.document();
    const auto cueDisplay = [&doc] { return doc.displayMode() == 0; };
    QAction *block = ValidatedMenuItems::addItem(
        menu, QStringLiteral("Block Tracking"),
        [&show, &doc] {
            // Mode 0 is asked for directly, since the validity test enables the item in that
            // display mode alone.
            const auto cue = doc.currentCueForMode(0);
            if (cue && show.editActions())
                show.commandLine()->editor().undoableEdit(
                    [&] { show.editActions()->cueEditor().toggleBlockTrackingForCue(cue); });
            show.updateDisplay();
        },
        [&show, &doc, cueDisplay] { return editing(show) && cueDisplay() && !doc.liveMode() && doc.currentCueForMode(0); });
    // The tick follows the cue's block flag. Outside display mode 0 and in live mode the cue is
    // left null, so the item shows no tick in the states where it is also disabled.
    ValidatedMenuItems::setChecked(menu, *block, [&doc] {
        const auto cue = doc.displayMode() == 0 && !doc.liveMode() ? doc.currentCueForMode(0) : nullptr;
        return cue && cue->block();
    });
    // As with the channel items, title and detail must outlive the menu. The back flag is fixed
    // per item and picks the direction when the sheet answers.
    const auto trackSheet = [&menu, &show, cueDisplay](const char *title, const char *detail, bool back) {
        ValidatedMenuItems::addItem(
            menu, QLatin1String(title) + QStringLiteral("…"),
            [&show, title, detail, back] {
                askForText(show, QLatin1String(title), QLatin1String(detail),
                           [back](QZShowWindowController &s, const QString &text) {
                               if (QZCommandLineController *commandLine = s.commandLine()) {
                                   // The text goes on as typed: "12" reaches doBacktrackToCue when
                                   // back is true, else doForwardtrackToCue. The display is
                                   // updated only when the chosen command answers true.
                                   if (back ? commandLine->doBacktrackToCue(text) : commandLine->doForwardtrackToCue(text))
                                       s.updateDisplay();
                               }
                           });
            },
            [&show, cueDisplay] { return editing(show) && cueDisplay(); });
    };
    trackSheet("Backtrack to Cue", "Copy highlighted levels backwards to cue number:", true);
    trackSheet("Track forward to Cue", "Copy highlighted levels forwards to cue number:", false);
    menu.addSeparator();
}

} // namespace tessaline
