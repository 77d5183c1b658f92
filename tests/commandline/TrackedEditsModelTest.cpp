// Whatever edits a show's cues (a typed level, a level through the track
// sheet's door, +10 and -10 bumps, Paste Cues Merging, Home All Levels,
// block and only, the tracking mode, moves, copies, deletions, undo and redo,
// a save and reopen, Unmark Selected and Unmark All, an encoder's nudges,
// records in Live, the Dim Unselected key, a group included in a cue),
// every cue then plays what a small reference says. The reference follows
// the rule: a cue plays what it holds, then the group it includes. An edit
// writes the edited cue and, with tracking on, the cues after it that played
// its old value and do not mark the channel, up to a block, a do-not-track
// cue or a cue that takes the channel from its group; in Cue Only the edited
// cue alone; a level a cue takes from its group is refused there; unmark
// with tracking on gives the cue the level of the cue before it, as an edit;
// a cue recorded in Live marks what differs from the cue before it, not what
// the operator holds in Live; nothing else changes what any cue plays. Random sequences are checked
// after every step; a failure prints the shortest sequence found that fails.
#include "CommandLineFixture.h"

#include "common/TestPreferences.h"

#include "commandline/QZCueStructureEditor.h"
#include "commandline/QZEditActions.h"
#include "cues/QZLiveCue.h"
#include "cues/QZTrackedLevels.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTXMLObject.h"
#include "platform/CTError.h"
#include "platform/Pasteboard.h"

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tessaline;
using namespace tessaline::test;

namespace {

constexpr int kChannels = 4; // channels 1-4 are followed; the rest stay dark
// Group 1 holds channel 4 (index 3) at 60.
constexpr int kGroupChannel = 3;
constexpr int kGroupLevel = 60;
// The "unselected_dim_level" of the Dim Unselected key.
constexpr int kDimLevel = 30;

// ---- the reference ----

struct ModelCue
{
    double number = 0;
    std::array<int, kChannels> look{};
    std::array<bool, kChannels> marks{};
    bool block = false;
    bool only = false;
    bool group = false; // includes group 1
};

struct Model
{
    std::vector<ModelCue> cues;
    bool tracking = true;
    std::vector<std::vector<ModelCue>> undo;
    std::vector<std::vector<ModelCue>> redo;

    bool tracksFrom(size_t j) const { return j > 0 && !cues[j].block && !cues[j - 1].only; }
    // The cue plays the channel from its group: an edit of it there is refused.
    bool held(size_t j, int c) const { return cues[j].group && c == kGroupChannel; }
    // Every edit is one undo step, which clears the redo.
    void step()
    {
        undo.push_back(cues);
        redo.clear();
    }
    // A tracked edit changes only the following cues that played the old
    // value and do not mark it, up to a block, an only cue or a cue that
    // takes the channel from its group.
    void edit(size_t k, int c, int level)
    {
        if (held(k, c))
            return;
        const int old = cues[k].look[size_t(c)];
        if (tracking)
            for (size_t j = k + 1; j < cues.size() && tracksFrom(j) && !cues[j].marks[size_t(c)]
                                   && !held(j, c) && cues[j].look[size_t(c)] == old;
                 ++j)
                cues[j].look[size_t(c)] = level;
        cues[k].look[size_t(c)] = level;
        cues[k].marks[size_t(c)] = true;
    }
    // Unmark: with tracking on, a marked level of a cue that tracks from the
    // cue before takes that cue's level, as an edit; then the mark goes.
    void unmark(size_t k, int c)
    {
        if (tracking && tracksFrom(k) && cues[k].marks[size_t(c)])
            edit(k, c, cues[k - 1].look[size_t(c)]);
        cues[k].marks[size_t(c)] = false;
    }
    // A change to the list marks, in the cues it touches and the cue after
    // each, what differs from the cue before; marks already set stay.
    void markChanges(size_t j)
    {
        if (j > 0 && j < cues.size())
            for (size_t c = 0; c < size_t(kChannels); ++c)
                cues[j].marks[c] = cues[j].marks[c] || cues[j].look[c] != cues[j - 1].look[c];
    }
    size_t indexOf(double number) const
    {
        for (size_t j = 0; j < cues.size(); ++j)
            if (std::abs(cues[j].number - number) < 0.001)
                return j;
        return cues.size();
    }
    // A new cue holds what the cue before it plays (nothing for a first cue),
    // unmarked.
    size_t insertNew(double number)
    {
        ModelCue cue{number};
        cues.push_back(cue);
        sort();
        const size_t j = indexOf(number);
        if (j > 0)
            cues[j].look = cues[j - 1].look;
        return j;
    }
    void sort()
    {
        std::stable_sort(cues.begin(), cues.end(),
                         [](const ModelCue &a, const ModelCue &b) { return a.number < b.number; });
    }
    // A save writes each cue as it stands; the reopened show has no undo.
    void save()
    {
        undo.clear();
        redo.clear();
    }
};

// ---- operations ----

enum class Kind { Typed, Door, Bump, Merge, Home, Block, Only, Tracking, Move, Copy, Delete, Undo, Redo, SaveReopen,
                  Unmark, UnmarkAll, Encoder, Record, AddCue, CutPaste, ImportAscii, OnlyMerge, RecordLive, DimKey,
                  IncludeGroup };

struct Op
{
    Kind kind;
    int cue;     // index, taken modulo the number of cues
    int channel; // 0 to kChannels - 1
    int level;   // 10 to 90; for a bump the sign is the direction
    int place;   // for a move or copy: after the cue at this index (modulo), -1 first
};

std::string describe(const Op &op)
{
    std::ostringstream out;
    const int ch = op.channel + 1;
    switch (op.kind) {
    case Kind::Typed: out << "cue #" << op.cue << ": typed " << ch << "@" << op.level; break;
    case Kind::Door: out << "cue #" << op.cue << ": track sheet " << ch << "@" << op.level; break;
    case Kind::Bump: out << "cue #" << op.cue << ": typed " << ch << "@" << (op.level > 0 ? "+10" : "-10"); break;
    case Kind::Merge: out << "cue #" << op.cue << ": Paste Cues Merging " << ch << "@" << op.level; break;
    case Kind::Home: out << "cue #" << op.cue << ": Home All Levels"; break;
    case Kind::Block: out << "cue #" << op.cue << ": toggle block"; break;
    case Kind::Only: out << "cue #" << op.cue << ": toggle only"; break;
    case Kind::Tracking: out << "switch the tracking mode"; break;
    case Kind::Move: out << "cue #" << op.cue << ": moveTo after #" << op.place; break;
    case Kind::Copy: out << "cue #" << op.cue << ": copyTo after #" << op.place; break;
    case Kind::Delete: out << "cue #" << op.cue << ": Delete Cue"; break;
    case Kind::Undo: out << "Undo"; break;
    case Kind::Redo: out << "Redo"; break;
    case Kind::SaveReopen: out << "save and reopen"; break;
    case Kind::Unmark: out << "cue #" << op.cue << ": Unmark Selected " << ch; break;
    case Kind::UnmarkAll: out << "cue #" << op.cue << ": Unmark All"; break;
    case Kind::Encoder: out << "cue #" << op.cue << ": encoder " << ch << (op.level > 0 ? " +10" : " -10"); break;
    case Kind::Record:
        out << "cue #" << op.cue << ": " << (op.level % 20 ? std::to_string(ch) + "@" : "") << "record: after #"
            << op.place;
        break;
    case Kind::AddCue: out << "cue #" << op.cue << ": Add Cue"; break;
    case Kind::CutPaste: out << "cue #" << op.cue << ": Cut Cue, Paste Cues"; break;
    case Kind::ImportAscii: out << "cue #" << op.cue << ": Import ASCII Chan " << ch << "@" << op.level; break;
    case Kind::OnlyMerge: out << "cue #" << op.cue << ": Import Cues, only channel " << ch << " at " << op.level; break;
    case Kind::RecordLive:
        out << "Live on cue #" << op.cue << ": typed " << ch << "@" << op.level << ", record: after #" << op.place;
        break;
    case Kind::DimKey: out << "cue #" << op.cue << ": typed " << ch << "!"; break;
    case Kind::IncludeGroup: out << "cue #" << op.cue << ": Group: 1"; break;
    }
    return out.str();
}

std::string describe(const std::vector<Op> &ops)
{
    std::string text;
    for (size_t i = 0; i < ops.size(); ++i)
        text += "  " + std::to_string(i + 1) + ". " + describe(ops[i]) + "\n";
    return text;
}

// ---- the show ----

// A show with its command line and Edit menu, blind in cue display mode.
struct Rig
{
    explicit Rig(const QByteArray *file = nullptr)
    {
        doc = std::make_unique<QZCueDocument>();
        if (file) {
            CTError error;
            read = doc->readFromDataOfTypeError(*file, QLatin1String(QZCueDocument::kShowFileType), &error);
        } else {
            doc->windowControllerDidLoadNib();
        }
        doc->undoManager().setGroupsByEvent(false);
        doc->undoManager().setLevelsOfUndoSource(nullptr);
        doc->undoManager().setLevelsOfUndo(0);
        doc->setModeToLive(false);
        doc->setDisplayMode(0);
        cl = std::make_unique<QZCommandLineController>(*doc);
        actions = std::make_unique<QZEditActions>(*cl);
    }
    ~Rig()
    {
        actions.reset();
        cl.reset();
    }
    std::shared_ptr<QZCue> at(size_t index) const { return doc->cues()->cueAtIndex(qsizetype(index)); }
    void type(const QString &keys)
    {
        for (QChar c : keys)
            cl->addCharacterFromStringToCommandLineSetSelection(QString(c), true);
    }
    // One command's worth of edits, as a menu or a key runs it.
    template <typename Fn> void step(Fn fn)
    {
        doc->undoManager().beginUndoGrouping();
        fn();
        doc->undoManager().endUndoGrouping();
    }
    void makeCurrent(size_t index) { doc->setCurrentCueAndUpdate(at(index)); }

    std::unique_ptr<QZCueDocument> doc;
    std::unique_ptr<QZCommandLineController> cl;
    std::unique_ptr<QZEditActions> actions;
    bool read = true;
};

QString numberText(double number)
{
    return QString::number(number, 'f', 1);
}

// Where a moved or copied cue goes: between the cue at place and the next,
// on a number in tenths that no cue has; none when there is no room.
std::optional<double> numberAfter(const Model &model, int place)
{
    const size_t n = model.cues.size();
    const double low = place < 0 ? 0.0 : model.cues[size_t(place) % n].number;
    const size_t next = place < 0 ? 0 : size_t(place) % n + 1;
    const double high = next < n ? model.cues[next].number : low + 2.0;
    const double number = std::round((low + high) / 2.0 * 10.0) / 10.0;
    if (number <= low + 0.05 || number >= high - 0.05 || number <= 0)
        return std::nullopt;
    return number;
}

// A show file whose cue `number` records channel `channel` at `level`.
QByteArray showFileWithCue(double number, int channel, int level)
{
    QZCueDocument other;
    other.windowControllerDidLoadNib();
    const auto cue = other.cues()->cueForCueNumberCreateChannelsSetup(float(number), true,
                                                                     other.channelsSetup().get());
    other.recordCueChannelSubindexLevel(cue, channel, 0, float(level));
    // The file holds that cue alone.
    for (const auto &extra : QZCueList::Cues(other.cues()->cues()))
        if (extra != cue)
            other.cues()->deleteCue(extra);
    CTError error;
    return other.dataOfTypeError(QLatin1String(QZCueDocument::kShowFileType), &error).value_or(QByteArray());
}

// Every question is answered with its last button (the OK of a deletion).
struct Confirming : AlertPresenter
{
    int runModal(const AlertRequest &request) override { return int(request.buttonTitles.size()) - 1; }
};

class Runner
{
public:
    Runner()
    {
        AlertPresenter::setCurrent(std::make_shared<Confirming>());
        prefs.setInteger("unselected_dim_level", kDimLevel);
    }
    ~Runner()
    {
        rig.reset();
        AlertPresenter::setCurrent(nullptr);
        Pasteboard::setGeneral(nullptr);
    }

    // Runs the operations on a new show and the reference side by side; the
    // first step after which they disagree, described.
    std::optional<std::string> run(const std::vector<Op> &ops)
    {
        Pasteboard::setGeneral(nullptr);
        rig = std::make_unique<Rig>();
        model = Model{};
        build();
        if (auto wrong = compare())
            return "the starting show: " + *wrong;
        for (size_t i = 0; i < ops.size(); ++i) {
            apply(ops[i]);
            if (auto wrong = compare())
                return "after step " + std::to_string(i + 1) + " (" + describe(ops[i]) + "): " + *wrong;
        }
        return std::nullopt;
    }

private:
    // Cues 1-5 with tracking on: cue 1 sets channels 1-4 at 40, cue 2 marks
    // channel 1 at 90, cue 3 channel 2 at 70, cue 4 channel 3 at 20. Group 1
    // holds channel 4 at 60.
    void build()
    {
        QZCueDocument &doc = *rig->doc;
        doc.setTrackingMode(true);
        for (int n = 1; n <= 5; ++n) {
            doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, doc.channelsSetup().get());
            model.cues.push_back(ModelCue{double(n)});
        }
        if (const auto zero = doc.cues()->existingCueForCueNumber(0)) // a new show's cue 0
            doc.cues()->deleteCue(zero);
        doc.undoManager().beginUndoGrouping();
        // Recorded with tracking on: each level marked in its cue and
        // written on into the cues after it.
        const auto set = [&](size_t k, int c, int level) {
            doc.recordCueChannelSubindexLevel(rig->at(k), c + 1, 0, float(level));
            model.edit(k, c, level);
        };
        for (int c = 0; c < kChannels; ++c)
            set(0, c, 40);
        set(1, 0, 90);
        set(2, 1, 70);
        set(3, 2, 20);
        const auto group = doc.groups()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get());
        doc.recordCueChannelSubindexLevel(group, kGroupChannel + 1, 0, kGroupLevel);
        doc.undoManager().endUndoGrouping();
        doc.setCurrentCueAndUpdate(rig->at(0));
        doc.undoManager().removeAllActions();
    }

    std::optional<std::string> compare() const
    {
        QZCueDocument &doc = *rig->doc;
        const auto &list = *doc.cues();
        std::ostringstream out;
        if (size_t(list.count()) != model.cues.size()) {
            out << list.count() << " cues, the reference has " << model.cues.size();
            return out.str();
        }
        const QZTrackedLevels played = doc.trackedLevels();
        for (size_t j = 0; j < model.cues.size(); ++j) {
            const auto cue = rig->at(j);
            if (std::abs(cue->number() - model.cues[j].number) > 0.001) {
                out << "cue #" << j << " is " << cue->number() << ", the reference " << model.cues[j].number;
                return out.str();
            }
            for (int c = 0; c < kChannels; ++c) {
                const double level = played.levelForChannelSubindex(*cue, c + 1, 0);
                // A show file keeps a level in 8 bits: 90 reads back as 90.196.
                if (std::abs(level - model.cues[j].look[size_t(c)]) > 0.5) {
                    out << "cue " << cue->number() << " plays channel " << c + 1 << " at " << level
                        << ", the reference at " << model.cues[j].look[size_t(c)];
                    return out.str();
                }
            }
        }
        if (doc.undoManager().canUndo() != !model.undo.empty())
            return std::string("Undo is ") + (model.undo.empty() ? "offered" : "not offered");
        if (doc.undoManager().canRedo() != !model.redo.empty())
            return std::string("Redo is ") + (model.redo.empty() ? "offered" : "not offered");
        return std::nullopt;
    }

    void apply(const Op &op)
    {
        QZCueDocument &doc = *rig->doc;
        const size_t n = model.cues.size();
        const size_t k = size_t(op.cue) % n;
        const int c = op.channel;
        const int look = model.cues[k].look[size_t(c)];
        switch (op.kind) {
        case Kind::Typed:
            rig->makeCurrent(k);
            rig->step([&] { rig->type(QStringLiteral("%1@%2\r").arg(c + 1).arg(op.level)); });
            model.step();
            model.edit(k, c, op.level);
            return;
        case Kind::Door:
            rig->step([&] {
                rig->cl->editor().setCueChannelSubindexLevelString(rig->at(k), c + 1, 0, QString::number(op.level));
            });
            model.step();
            model.edit(k, c, op.level);
            return;
        case Kind::Bump: {
            // A bump moves only a level that is up.
            if (look == 0)
                return;
            rig->makeCurrent(k);
            rig->step([&] { rig->type(QStringLiteral("%1@%2\r").arg(c + 1).arg(op.level > 0 ? "+10" : "-10")); });
            model.step();
            model.edit(k, c, std::clamp(look + (op.level > 0 ? 10 : -10), 0, 100));
            return;
        }
        case Kind::Merge: {
            // Intensity merges highest takes precedence: only a higher level changes.
            if (op.level <= look)
                return;
            auto loose = rig->at(k)->copy();
            loose->clearLevelsForSubindex(-2);
            loose->setChannelSubindexLevel(c + 1, 0, float(op.level));
            rig->actions->cueEditor().copyQZCue(loose);
            rig->makeCurrent(k);
            rig->step([&] { rig->actions->perform(QZEditActions::Action::PasteCuesMerging); });
            model.step();
            model.edit(k, c, op.level);
            return;
        }
        case Kind::Home:
            rig->makeCurrent(k);
            rig->step([&] { rig->actions->perform(QZEditActions::Action::HomeAllLevels); });
            model.step();
            for (int channel = 0; channel < kChannels; ++channel)
                model.edit(k, channel, 0);
            return;
        case Kind::Unmark:
        case Kind::UnmarkAll:
            rig->makeCurrent(k);
            doc.channelsSetup()->unhilightAllChannelTemplates();
            doc.channelsSetup()->setHighlightForChannelAtNumber(true, c + 1);
            rig->step([&] {
                rig->actions->perform(op.kind == Kind::Unmark ? QZEditActions::Action::UnmarkSelected
                                                              : QZEditActions::Action::UnmarkAll);
            });
            model.step();
            for (int channel = 0; channel < kChannels; ++channel)
                if (op.kind == Kind::UnmarkAll || channel == c)
                    model.unmark(k, channel);
            return;
        case Kind::Encoder: {
            // An encoder's turn nudges the selected channels of the cue being edited.
            rig->makeCurrent(k);
            doc.channelsSetup()->unhilightAllChannelTemplates();
            doc.channelsSetup()->setHighlightForChannelAtNumber(true, c + 1);
            const int delta = op.level > 0 ? 10 : -10;
            rig->step([&] {
                rig->cl->editor().deltaLevelsOfHighlightedChannelsSwapPanTiltUndoable(delta, false, true);
            });
            model.step();
            model.edit(k, c, std::clamp(look + delta, 0, 100));
            return;
        }
        case Kind::Block:
        case Kind::Only:
            rig->step([&] {
                if (op.kind == Kind::Block)
                    rig->actions->cueEditor().toggleBlockTrackingForCue(rig->at(k));
                else
                    rig->actions->cueEditor().toggleDontTrackForCue(rig->at(k));
            });
            model.step();
            (op.kind == Kind::Block ? model.cues[k].block : model.cues[k].only) ^= true;
            // An unblocked cue marks where it differs from the cue before.
            if (op.kind == Kind::Block && !model.cues[k].block)
                model.markChanges(k);
            return;
        case Kind::Tracking:
            doc.setTrackingMode(!doc.trackingMode());
            model.tracking = !model.tracking;
            return;
        case Kind::Move:
        case Kind::Copy: {
            const auto number = numberAfter(model, op.place);
            if (!number)
                return;
            rig->makeCurrent(k);
            const QString command = op.kind == Kind::Move ? QStringLiteral("moveTo: ") : QStringLiteral("copyTo: ");
            rig->step([&] { rig->cl->doExternalCommandString(command + numberText(*number)); });
            model.step();
            if (op.kind == Kind::Move) {
                model.cues[k].number = *number;
                model.sort();
                // The moved cue, the cue after it and the cue that followed it.
                const size_t j = model.indexOf(*number);
                model.markChanges(j);
                model.markChanges(j + 1);
                model.markChanges(k);
            } else {
                ModelCue copy = model.cues[k];
                copy.number = *number;
                model.cues.push_back(copy);
                model.sort();
                // The copy marks what differs from the cue before it.
                const auto at = std::find_if(model.cues.begin(), model.cues.end(),
                                             [&](const ModelCue &cue) { return cue.number == *number; });
                if (at != model.cues.begin())
                    for (size_t ch = 0; ch < size_t(kChannels); ++ch)
                        at->marks[ch] = at->look[ch] != (at - 1)->look[ch];
                model.markChanges(size_t(at - model.cues.begin()) + 1);
            }
            return;
        }
        case Kind::Record: {
            // A new cue recorded from cue k, with channel c named or whole.
            const auto number = numberAfter(model, op.place);
            if (!number)
                return;
            const bool named = op.level % 20 != 0;
            rig->makeCurrent(k);
            doc.channelsSetup()->unhilightAllChannelTemplates();
            const QString command = named ? QStringLiteral("%1@record: %2").arg(c + 1).arg(numberText(*number))
                                          : QStringLiteral("record: %1").arg(numberText(*number));
            rig->step([&] { rig->cl->doExternalCommandString(command); });
            model.step();
            const ModelCue source = model.cues[k];
            const size_t j = model.insertNew(*number);
            if (named) {
                model.cues[j].look[size_t(c)] = source.look[size_t(c)];
                model.cues[j].marks[size_t(c)] = true;
            } else {
                model.cues[j].look = source.look;
            }
            model.markChanges(j);
            model.markChanges(j + 1);
            return;
        }
        case Kind::AddCue: {
            rig->makeCurrent(k);
            rig->step([&] { rig->actions->perform(QZEditActions::Action::AddCue); });
            model.step();
            // No free number after the cue adds nothing.
            const auto added = doc.currentCueForMode(0);
            if (size_t(doc.cues()->count()) > n && added)
                model.insertNew(added->number());
            return;
        }
        case Kind::CutPaste: {
            // Cut and pasted back into its own number: every cue plays what it played.
            if (n <= 2)
                return;
            rig->makeCurrent(k);
            rig->step([&] { rig->actions->perform(QZEditActions::Action::CutCue); });
            model.step();
            const ModelCue cut = model.cues[k];
            model.cues.erase(model.cues.begin() + std::ptrdiff_t(k));
            model.markChanges(k);
            rig->makeCurrent(0);
            rig->step([&] { rig->actions->perform(QZEditActions::Action::PasteCues); });
            model.step();
            model.cues.push_back(cut);
            model.sort();
            model.markChanges(k);
            model.markChanges(k + 1);
            return;
        }
        case Kind::ImportAscii: {
            // The text names the whole cue: what it leaves out is 0.
            TestPreferences prefs;
            prefs.setBool("ascii_cues_enabled", true);
            const QString text = QStringLiteral("Cue %1\nChan %2@%3\nEnddata\n")
                                     .arg(numberText(model.cues[k].number))
                                     .arg(c + 1)
                                     .arg(op.level);
            bool read = false;
            rig->step([&] { read = doc.mergeCuesFromAsciiImporting(text, true); });
            ASSERT_TRUE(read);
            model.step();
            ModelCue &cue = model.cues[k];
            cue.look = {};
            cue.look[size_t(c)] = op.level;
            if (cue.group)
                cue.look[size_t(kGroupChannel)] = kGroupLevel;
            for (size_t ch = 0; ch < size_t(kChannels); ++ch)
                cue.marks[ch] = k > 0 && cue.look[ch] != model.cues[k - 1].look[ch];
            cue.marks[size_t(c)] = true;
            model.markChanges(k + 1);
            return;
        }
        case Kind::OnlyMerge: {
            // Import Cues of a file whose cue k records channel c, only channel c taken.
            TestPreferences prefs;
            prefs.setBool("merge_cues", true);
            for (const char *key : {"merge_groups", "merge_subs", "translate_on_import", "import_show_info"})
                prefs.setBool(key, false);
            prefs.setBool("merge_limit_channel_range", true);
            prefs.setInteger("merge_limit_channel_low", c + 1);
            prefs.setInteger("merge_limit_channel_high", c + 1);
            const auto root =
                CTXMLObject::wellFormedRootWithData(showFileWithCue(model.cues[k].number, c + 1, op.level), nullptr);
            ASSERT_TRUE(root);
            rig->step([&] { doc.mergeQZCuesFromXMLRoot(root); });
            model.step();
            if (!model.held(k, c))
                model.cues[k].look[size_t(c)] = op.level;
            model.cues[k].marks[size_t(c)] = true;
            model.markChanges(k);
            model.markChanges(k + 1);
            return;
        }
        case Kind::RecordLive: {
            // On stage at cue k, channel c typed in Live, then a new cue recorded.
            const auto number = numberAfter(model, op.place);
            if (!number)
                return;
            doc.setModeToLive(true);
            {
                std::lock_guard<std::recursive_mutex> live(doc.liveStateLock());
                doc.liveCue()->copyLevelsFromCue(*doc.trackedLevels().playedCue(*rig->at(k)));
                doc.liveCue()->setCurrentQZCue(rig->at(k));
            }
            rig->step([&] { rig->type(QStringLiteral("%1@%2\r").arg(c + 1).arg(op.level)); });
            rig->step([&] { rig->cl->doExternalCommandString(QStringLiteral("record: %1").arg(numberText(*number))); });
            doc.setModeToLive(false);
            doc.setDisplayMode(0);
            // Two steps: the level typed in Live (no cue changes) and the record.
            model.step();
            model.step();
            std::array<int, kChannels> look = model.cues[k].look;
            look[size_t(c)] = op.level;
            const size_t j = model.insertNew(*number);
            model.cues[j].look = look;
            model.markChanges(j);
            model.markChanges(j + 1);
            return;
        }
        case Kind::DimKey:
            // Channel c typed and the Dim Unselected key: every other channel
            // above the dim level goes down to it.
            rig->makeCurrent(k);
            rig->step([&] { rig->type(QStringLiteral("%1!\x1b").arg(c + 1)); });
            model.step();
            for (int channel = 0; channel < kChannels; ++channel)
                if (channel != c && model.cues[k].look[size_t(channel)] > kDimLevel)
                    model.edit(k, channel, kDimLevel);
            return;
        case Kind::IncludeGroup:
            rig->makeCurrent(k);
            rig->step([&] { rig->cl->doExternalCommandString(QStringLiteral("Group: 1")); });
            model.step();
            model.cues[k].group = true;
            model.cues[k].look[size_t(kGroupChannel)] = kGroupLevel;
            return;
        case Kind::Delete:
            if (n <= 2)
                return;
            rig->makeCurrent(k);
            rig->step([&] { rig->actions->perform(QZEditActions::Action::DeleteCue); });
            model.step();
            model.cues.erase(model.cues.begin() + std::ptrdiff_t(k));
            model.markChanges(k);
            return;
        case Kind::Undo:
            if (!doc.undoManager().canUndo() || model.undo.empty())
                return;
            doc.undoManager().undo();
            model.redo.push_back(model.cues);
            model.cues = model.undo.back();
            model.undo.pop_back();
            return;
        case Kind::Redo:
            if (!doc.undoManager().canRedo() || model.redo.empty())
                return;
            doc.undoManager().redo();
            model.undo.push_back(model.cues);
            model.cues = model.redo.back();
            model.redo.pop_back();
            return;
        case Kind::SaveReopen: {
            CTError error;
            const auto data = doc.dataOfTypeError(QLatin1String(QZCueDocument::kShowFileType), &error);
            ASSERT_TRUE(data);
            const bool tracking = doc.trackingMode();
            rig = std::make_unique<Rig>(&*data);
            ASSERT_TRUE(rig->read);
            EXPECT_EQ(rig->doc->trackingMode(), tracking) << "the show file keeps the tracking mode";
            rig->doc->setTrackingMode(tracking);
            model.save();
            return;
        }
        }
    }

    TestPreferences prefs;
    std::unique_ptr<Rig> rig;
    Model model;
};

std::vector<Op> randomOps(std::mt19937 &random, size_t count)
{
    // Level edits come oftener than the rest.
    static constexpr Kind kinds[] = {Kind::Typed,  Kind::Typed,    Kind::Door, Kind::Door,  Kind::Bump,
                                     Kind::Merge,  Kind::Home,     Kind::Block, Kind::Only, Kind::Tracking,
                                     Kind::Move,   Kind::Copy,     Kind::Delete, Kind::Undo, Kind::Undo,
                                     Kind::Redo,   Kind::SaveReopen, Kind::Unmark, Kind::UnmarkAll,
                                     Kind::Encoder, Kind::Record, Kind::AddCue, Kind::CutPaste, Kind::ImportAscii,
                                     Kind::OnlyMerge, Kind::RecordLive, Kind::RecordLive, Kind::DimKey,
                                     Kind::IncludeGroup};
    std::uniform_int_distribution<size_t> kind(0, std::size(kinds) - 1);
    std::uniform_int_distribution<int> cue(0, 7), channel(0, kChannels - 1), level(1, 9), place(-1, 7), sign(0, 1);
    std::vector<Op> ops;
    for (size_t i = 0; i < count; ++i) {
        const Kind k = kinds[kind(random)];
        int l = level(random) * 10;
        if (k == Kind::Bump || k == Kind::Encoder)
            l = sign(random) ? 1 : -1;
        ops.push_back(Op{k, cue(random), channel(random), l, place(random)});
    }
    return ops;
}

} // namespace

TEST(TrackedEditsModel, EveryCuePlaysWhatTheRuleSaysAfterEveryStep)
{
    constexpr int kSequences = 12;
    constexpr size_t kSteps = 30;
    Runner runner;
    for (int s = 0; s < kSequences; ++s) {
        std::mt19937 random(8200u + unsigned(s));
        std::vector<Op> ops = randomOps(random, kSteps);
        auto failure = runner.run(ops);
        if (!failure)
            continue;
        // The shortest sequence that still fails: steps are dropped while it does.
        for (bool shorter = true; shorter;) {
            shorter = false;
            for (size_t i = 0; i < ops.size(); ++i) {
                std::vector<Op> fewer = ops;
                fewer.erase(fewer.begin() + std::ptrdiff_t(i));
                if (auto fails = runner.run(fewer)) {
                    ops = std::move(fewer);
                    failure = std::move(fails);
                    shorter = true;
                    break;
                }
            }
        }
        ADD_FAILURE() << "sequence " << s << ", shortened to " << ops.size() << " steps:\n"
                      << describe(ops) << *failure;
        return;
    }
}

// A show file may hold a change its cue does not mark (another tool wrote
// it): a tracked edit typed before it stops there all the same.
TEST(TrackedEditsModel, AChangeAFileLeftUnmarkedStopsTheNextTrackedEdit)
{
    QByteArray file;
    {
        Rig writer;
        QZCueDocument &doc = *writer.doc;
        doc.setTrackingMode(true);
        for (int n = 1; n <= 4; ++n)
            doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, doc.channelsSetup().get());
        if (const auto zero = doc.cues()->existingCueForCueNumber(0))
            doc.cues()->deleteCue(zero);
        doc.recordCueChannelSubindexLevel(writer.at(1), 1, 0, 30); // runs on into cues 3 and 4
        std::lock_guard<std::recursive_mutex> live(doc.liveStateLock());
        writer.at(2)->setChannelSubindexLevel(1, 0, 90); // held, not marked
        writer.at(2)->setChannelSubindexMark(1, 0, false);
        CTError error;
        file = doc.dataOfTypeError(QLatin1String(QZCueDocument::kShowFileType), &error).value_or(QByteArray());
    }
    ASSERT_FALSE(file.isEmpty());
    Rig rig(&file);
    ASSERT_TRUE(rig.read);
    rig.doc->setTrackingMode(true);
    rig.makeCurrent(1);
    rig.step([&] { rig.type(QStringLiteral("1@50\r")); });
    EXPECT_NEAR(rig.at(1)->levelForChannelSubindex(1, 0), 50, 0.5);
    EXPECT_NEAR(rig.at(2)->levelForChannelSubindex(1, 0), 90, 0.5) << "cue 3 keeps its look";
    EXPECT_NEAR(rig.at(3)->levelForChannelSubindex(1, 0), 30, 0.5) << "cue 4 keeps its look";
}
