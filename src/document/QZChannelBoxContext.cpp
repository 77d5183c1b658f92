/*
 * Turns a channel's levels in the cues of a drawing pass into the texts and attribute indices of
 * its box. The levels are read first, then the patch state, number and colour bar are set, and
 * last everything that depends on levels. When only levels moved, the last step can run alone, but
 * on a look that a full pass has already filled, since it relies on that look's drawn flag and
 * number attributes.
 */
#include "document/QZChannelBoxContext.h"

#include "cues/ChannelColorPreview.h"
#include "cues/QZCue.h"
#include "cues/QZCueTime.h"
#include "cues/QZGroupList.h"
#include "cues/QZQChannel.h"
#include "cues/QZQLevel.h"
#include "document/ChannelDisplayQueries.h"
#include "document/QZChannelBox.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace tessaline {

namespace {

// The change rule: the level against the previous cue's; unpatched channels
// (k 2 or 3) use the unpatched variants.
int changeAttributes(double v, const QZChannelBoxContext &context, double previous, int k)
{
    // Bit 2 of the highlight value stands for unpatched; the -1 of parked live channels therefore
    // falls on the patched side.
    const bool unpatched = k >= 2;
    const int up = unpatched ? 12 : 9;
    const int down = unpatched ? 13 : 10;
    const int same = unpatched ? 11 : 8;
    // Without a previous cue there is nothing to compare, so a level other than 0 counts as a
    // rise: 40 on a patched channel gives 9, and 0 gives 8.
    if (!context.prevq)
        return v == 0 ? same : up;
    if (v > previous)
        return up;
    if (v < previous)
        return down;
    if (unpatched)
        return 11;
    // A patched channel that stays at 0 borrows the unpatched index 11 when static out channels
    // are dimmed.
    return context.dimStaticOutChannels && !(v > 0) ? 11 : 8;
}

// The emitters of colour-mixing fixtures: red, green, blue, the second red,
// amber, indigo, the whites, lime and the two extra emitters.
bool isEmitterSubindex(qint64 subindex)
{
    return (subindex >= 23 && subindex <= 32) || subindex == 34 || subindex == 35;
}

// A level and its mark with one lookup. A fixture without an intensity
// parameter (an RGB or RGBW par) gives out as much light as its brightest
// emitter: that is its intensity, marked when any emitter is.
std::pair<double, bool> levelAndMark(const QZCue *cue, qint64 channel, qint64 subindex)
{
    // Channels count from 1 and records from 0. A cue may hold fewer records than the show has
    // channels; the rest read as 0 and unmarked instead of running past the end.
    if (!cue || channel < 1 || channel > qint64(cue->channels().size()))
        return {0, false};
    const QZQChannel &record = cue->channels()[size_t(channel - 1)];
    // A recorded level wins even at 0, so the emitters count only when the channel has no
    // intensity record at all.
    if (const QZQLevel *level = record.qLevelForSubindex(subindex))
        return {level->level(), level->mark()};
    std::pair<double, bool> brightest(0, false);
    if (subindex == 0)
        for (const QZQLevel &level : record.levels())
            if (isEmitterSubindex(level.subindex())) {
                // Level and mark are gathered separately: a marked red at 30 and an unmarked blue
                // at 80 give 80, marked.
                brightest.first = std::max(brightest.first, level.level());
                brightest.second = brightest.second || level.mark();
            }
    return brightest;
}

} // namespace

QZChannelBoxAppearance channelBoxAppearance(const QZChannelBox &box, const QZChannelBoxContext &context)
{
    return channelBoxAppearance(box, context, channelBoxLevels(box.channel(), context));
}

QZChannelBoxAppearance channelBoxAppearance(const QZChannelBox &box, const QZChannelBoxContext &context,
                                            const QZChannelBoxLevels &levels)
{
    const qint64 channel = box.channel();
    QZChannelBoxAppearance look;
    // The look returned here keeps drawn at false, which also makes a later levels-only update
    // leave it alone.
    if (!context.source || channel < 1 || channel > context.numberOfChannels || !context.curq)
        return look;
    const QZCue &curq = *context.curq;
    const qint64 s = context.subindex;
    // A context made by hand may leave the patch and groups to the show.
    const auto ownSetup = context.setup ? nullptr : context.source->channelsSetup();
    // ownSetup keeps a patch fetched here alive for as long as the raw pointer is used.
    const QZChannelsSetup *setup = context.setup ? context.setup.get() : ownSetup.get();
    look.drawn = true;
    look.numberAttributes = highlightColorForChannel(setup, channel, s, context.liveMode);
    look.number = channelNumberText(channel, box.shortName());
    if (context.displayChannelColors && setup) {
        // The colour record n - 1 shows with the channel's template.
        const auto &records = context.curLevels ? context.curLevels->channels() : curq.channels();
        const auto channelTemplate = setup->channelTemplateForNumber(channel);
        // No bar is drawn without a template, without a record in the cue, or when the template
        // yields no colour.
        if (channelTemplate && channel <= qint64(records.size()))
            if (const auto colour = colorWithChannelTemplate(records[size_t(channel - 1)], *channelTemplate)) {
                look.hasColorBar = true;
                look.colorBar = colour->toQColor().rgba();
            }
    }
    // Has to come after drawn and numberAttributes are set, as it reads both.
    channelBoxLevelsAppearance(box, context, levels, look);
    return look;
}

QZChannelBoxLevels channelBoxLevels(qint64 channel, const QZChannelBoxContext &context)
{
    const qint64 s = context.subindex;
    QZChannelBoxLevels levels;
    // Prefers the played levels and falls back on the cue itself. Both may be null, which reads as
    // level 0. The pointer is borrowed from the context, which keeps the cue alive.
    const auto played = [](const std::shared_ptr<const QZCue> &levels, const std::shared_ptr<QZCue> &cue) {
        return levels ? levels.get() : cue.get();
    };
    std::tie(levels.level, levels.marked) = levelAndMark(played(context.curLevels, context.curq), channel, s);
    levels.previous = levelAndMark(played(context.prevLevels, context.prevq), channel, s).first;
    levels.next = levelAndMark(played(context.nextLevels, context.nextq), channel, s).first;
    // Outside live mode these fields keep their defaults, so a comparison of two level sets is not
    // upset by subs.
    if (context.liveMode) {
        std::tie(levels.sub, levels.subMarked) = levelAndMark(context.subq.get(), channel, s);
        std::tie(levels.inhibitive, levels.inhibitiveMarked) = levelAndMark(context.isubq.get(), channel, s);
    }
    return levels;
}

void channelBoxLevelsAppearance(const QZChannelBox &box, const QZChannelBoxContext &context,
                                QZChannelBoxAppearance &look)
{
    channelBoxLevelsAppearance(box, context, channelBoxLevels(box.channel(), context), look);
}

void channelBoxLevelsAppearance(const QZChannelBox &box, const QZChannelBoxContext &context,
                                const QZChannelBoxLevels &levels, QZChannelBoxAppearance &look)
{
    const qint64 channel = box.channel();
    if (!look.drawn || !context.source || channel < 1 || channel > context.numberOfChannels || !context.curq)
        return;
    const QZCue &curq = *context.curq;
    const qint64 s = context.subindex;
    const int k = look.numberAttributes;
    const bool marked = levels.marked;
    look.underline = marked;

    const double l = levels.level;
    double v = l;
    bool cueDecides = true;
    if (context.liveMode) {
        // The cue master scales the cue's level before it meets the sub; the master then scales
        // the winner, at intensity only. With level 80, cue master 0.5, sub 60 and master 0.5, c
        // is 40, the sub wins and v is 30.
        const double c = context.cueMasterLevel * l;
        const double sub = context.subq ? levels.sub : 0.0;
        const double factor = s == 0 ? context.masterLevel : 1.0;
        // Away from intensity a marked sub takes over even with a lower level; at intensity only a
        // higher level does.
        const bool subMarks = s != 0 && context.subq && levels.subMarked;
        const bool markWins = context.marksOverrideSubs && marked;
        // On a tie the cue decides. A marked cue level holds against both kinds of sub claim when
        // marks override subs.
        const bool subDecides = (subMarks || sub > c) && !markWins;
        v = factor * (subDecides ? sub : c);
        cueDecides = !subDecides;
        // An inhibitive sub acts only where it is marked and below 100: at 50 it turns 60 into 30.
        // The result then no longer counts as the cue's, even if the cue had won above.
        if (context.isubq && levels.inhibitiveMarked) {
            const double i = levels.inhibitive;
            if (i < 100) {
                v = v * i / 100.0;
                cueDecides = false;
            }
        }
    }
    // Index 1 shows a level decided by a sub or an inhibitive sub; the change rule is kept for
    // levels the cue decides.
    look.levelAttributes = cueDecides ? changeAttributes(v, context, levels.previous, k) : 1;
    look.level = displayStringForLevel(v, context.levelDisplayMode);

    // The look may come from an earlier pass, so its old small texts are cleared first; otherwise
    // they would stay once the next cue is gone.
    look.next = QString();
    look.nextAttributes = QZChannelBoxAppearance::kNone;
    look.preset = QString();
    if (context.nextq) {
        const double n = levels.next;
        // Against a shown level of 50, a next level of 70 gives 17 on a patched channel and 20 on
        // an unpatched one; a lower one gives 18 or 21, an equal one 16 or 19.
        const int base = k >= 2 ? 19 : 16;
        look.nextAttributes = n > v ? base + 1 : n < v ? base + 2 : base;
        look.next = displayStringForLevel(n, context.levelDisplayMode);
    } else if (context.inCueMode) {
        const auto ownGroups =
            context.groups ? nullptr : std::dynamic_pointer_cast<const QZGroupList>(context.source->groups());
        // With no group list, or one of another class, the pointer is null and the preset text
        // stays empty.
        if (const QZGroupList *groups = context.groups ? context.groups.get() : ownGroups.get()) {
            const float g = curq.channelSubindexIsSetByPresets(channel, s, *groups);
            if (g > 0) {
                const QString text = QZCueTime::cueFormattedFloat(g);
                // Three or more characters are replaced by a single "<".
                look.preset = text.size() > 2 ? QStringLiteral("<") : text;
            }
        }
    }
}

} // namespace tessaline
