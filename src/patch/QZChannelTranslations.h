#pragma once

#include "patch/QZPatchableItems.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace tessaline {

class CTXMLObject;

// Where the channels of another patch go: item n lists the channels (and
// channel.parameter targets) onto which old channel n is moved when cue
// levels come from elsewhere; an empty item means channel n stays itself.
// Stored as "channel_translations" in the show and in ".qztranslations" files.
// Owns its items. Main thread only.
class QZChannelTranslations : public QZPatchableItems
{
public:
    using Target = QPair<qint64, qint64>; // channel, subindex

    static std::shared_ptr<QZChannelTranslations> channelTranslations();
    // An element that is not "channel_translations" gives an empty table.
    static std::shared_ptr<QZChannelTranslations> channelTranslationsWithXMLObject(const CTXMLObject &xml);
    // nullptr when the file cannot be read as XML.
    static std::shared_ptr<QZChannelTranslations> channelTranslationsFromFile(const QString &path);
    std::shared_ptr<QZChannelTranslations> copy() const;

    // Targets are channels.
    qint64 maximumTarget() const override;

    void clearTranslations() { setPatchableItems({}); }
    bool patchAddressToItemNumberAsString(const QString &target, const QString &channelText);
    // Empty when the channel is not translated.
    QStringList patchArrayForChannel(qint64 channel) const;
    // The channels and subindices a level of the channel and subindex goes to:
    // the channel itself when it has no targets.
    QList<Target> targetsForChannelSubindex(qint64 channel, qint64 subindex) const;
    // Sets the level on every target of the channel (any cue type with
    // setChannelSubindexLevelString(channel, subindex, levelText)).
    template <typename Cue>
    void setCueChannelSubindexLevel(Cue &cue, qint64 channel, qint64 subindex, const QString &level) const
    {
        for (const Target &t : targetsForChannelSubindex(channel, subindex))
            cue.setChannelSubindexLevelString(t.first, t.second, level);
    }
    // The first item holding exactly "c" (or "c.s"), -1 when none.
    qint64 reverseTranslateChannelSubindex(qint64 channel, qint64 subindex) const;
    QString translateMarkedChannelsString(const QString &text) const;
    // The typed levels a show file keeps ("channel.subindex@level" entries,
    // blank-separated) on the channels they are translated to, each at the
    // translation's share of its level, as the levels beside them are.
    QString translateExactLevelsString(const QString &text) const;

    std::shared_ptr<CTXMLObject> xmlObject() const;
    // The ".qztranslations" file: the element as the root, plain prolog.
    bool writeToFile(const QString &path) const;

    // The console setup window's table: columns "chan" and "trans".
    qint64 numberOfRows() const { return numberOfItems(); }
    QVariant objectValueForColumnRow(const QString &column, qint64 row) const;
    void setObjectValueForColumnRow(const QVariant &value, const QString &column, qint64 row);
};

} // namespace tessaline
