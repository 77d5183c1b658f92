// A show saved, opened and saved again gives the same bytes, whatever its
// levels: the file keeps levels at 8 bits (hex) or at five decimals (finer
// parameters), so what the show computes at a save (tracking, preset groups,
// marks) must come out the same from the levels as they read back.
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZSub.h"
#include "document/QZCueDocument.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTUserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <random>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

const QString kType = QString::fromLatin1(QZCueDocument::kShowFileType);

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first line that differs, for the failure message.
std::string firstDifference(const QByteArray &first, const QByteArray &second)
{
    const QList<QByteArray> a = first.split('\n'), b = second.split('\n');
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return "line " + std::to_string(i + 1) + ": " + a[i].toStdString() + " | " + b[i].toStdString();
    return "lengths " + std::to_string(first.size()) + " and " + std::to_string(second.size());
}

class ShowFileRoundTripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("snapshot_directory"));
    }

    // Saves the show, opens the file in a new show and saves that as a copy;
    // answers the two files' bytes.
    std::pair<QByteArray, QByteArray> saveOpenSave(QZCueDocument &doc, const QString &name)
    {
        const QString first = dir.filePath(name + QStringLiteral("-1.qzcues"));
        const QString second = dir.filePath(name + QStringLiteral("-2.qzcues"));
        CTError error;
        EXPECT_TRUE(doc.saveDocumentAs(first, &error)) << error.description().toStdString();
        QZCueDocument opened;
        EXPECT_TRUE(opened.readFromURLOfTypeError(first, kType, &error)) << error.description().toStdString();
        opened.windowControllerDidLoadNib();
        EXPECT_TRUE(opened.saveDocumentTo(second, kType, &error)) << error.description().toStdString();
        return {bytesOf(first), bytesOf(second)};
    }

    QTemporaryDir dir;
};

// A level as an operator may leave it: a whole percent, a DMX step, any
// fraction (a fade captured, a fader), or a trace too small to show in 8 bits.
class LevelMaker
{
public:
    explicit LevelMaker(std::mt19937 &random) : m_random(random) {}
    float level()
    {
        switch (pick(5)) {
        case 0:
            return float(pick(101));
        case 1:
            return float(pick(256)) / 255.0f * 100.0f;
        case 2:
            return 0.15f * float(pick(4));
        default:
            return std::uniform_real_distribution<float>(0.0f, 100.0f)(m_random);
        }
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return pick(100) < percent; }

private:
    std::mt19937 &m_random;
};

void makeRandomShow(QZCueDocument &doc, std::mt19937 &random)
{
    LevelMaker make(random);
    doc.windowControllerDidLoadNib();
    doc.setTrackingMode(make.chance(60));
    const auto setup = doc.channelsSetup();
    // Some parameters are finer than 8 bits.
    for (int i = 0; i < 3; ++i)
        if (const auto part = setup->partForAnyChannelNumberPartCreate(1 + make.pick(16), 0, false))
            if (const auto sub = part->subchannelForSubindex(0))
                sub->setResolution(2);
    doc.updateAllForChannelsSetup();

    const int groups = 1 + make.pick(3);
    for (int g = 1; g <= groups; ++g) {
        const auto group = doc.groups()->cueForCueNumberCreateChannelsSetup(float(g), true, setup.get());
        for (int k = 0; k < 4; ++k) {
            const qint64 channel = 1 + make.pick(16);
            group->setChannelSubindexLevel(channel, 0, make.level());
            group->setChannelSubindexMark(channel, 0, make.chance(85));
        }
    }
    const int cues = 4 + make.pick(9);
    for (int c = 1; c <= cues; ++c) {
        const float number = make.chance(20) ? float(c) + 0.5f : float(c);
        const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(number, true, setup.get());
        for (int k = make.pick(7); k > 0; --k) {
            const qint64 channel = 1 + make.pick(16);
            cue->setChannelSubindexLevel(channel, 0, make.level());
            cue->setChannelSubindexMark(channel, 0, make.chance(50));
            if (make.chance(15)) {
                cue->setChannelSubindexPartString(channel, 0, QString::number(2 + make.pick(2)));
                cue->setUpStringPart(QString::number(1 + make.pick(9)), QStringLiteral("2"));
            }
        }
        if (make.chance(40)) {
            const int group = 1 + make.pick(groups);
            switch (make.pick(3)) {
            case 0:
                cue->addPreset(QString::number(group));
                break;
            case 1:
                cue->addPreset(QStringLiteral("%1@%2").arg(group).arg(1 + make.pick(100)));
                break;
            default:
                cue->addPreset(QStringLiteral("%1@%2").arg(group).arg(double(make.level()), 0, 'f', 2));
                break;
            }
        }
    }
    const int subs = make.pick(4);
    for (int s = 1; s <= subs; ++s) {
        const auto sub = doc.subs()->cueForCueNumberCreateChannelsSetup(float(s), true, setup.get());
        for (int k = 0; k < 3; ++k)
            sub->setChannelSubindexLevel(1 + make.pick(16), 0, make.level());
        if (make.chance(30))
            std::static_pointer_cast<QZSub>(sub)->setIndependent(true);
    }
}

} // namespace

TEST_F(ShowFileRoundTripTest, APresetCueAfterAnEightBitLevelSavesTheSameMarksAgain)
{
    // Cues 7 and 9 hold channel 2 at 50 (read back from the file as H80,
    // 50.196); cue 8 takes it from group 1 at 50 (50.000, again at every save).
    for (const bool tracking : {true, false}) {
        QZCueDocument doc;
        doc.windowControllerDidLoadNib();
        doc.setTrackingMode(tracking);
        const auto setup = doc.channelsSetup();
        const auto group = doc.groups()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
        group->setChannelSubindexLevel(2, 0, 100);
        group->setChannelSubindexMark(2, 0, true);
        for (int c = 1; c <= 9; ++c)
            doc.cues()->cueForCueNumberCreateChannelsSetup(float(c), true, setup.get());
        const auto seventh = doc.cueForString(QStringLiteral("7"));
        seventh->setChannelSubindexLevel(2, 0, 50);
        seventh->setChannelSubindexMark(2, 0, true);
        doc.cueForString(QStringLiteral("8"))->addPreset(QStringLiteral("1@50"));
        doc.cueForString(QStringLiteral("9"))->setChannelSubindexLevel(2, 0, 50);

        const auto [first, second] = saveOpenSave(doc, tracking ? QStringLiteral("tracking") : QStringLiteral("cue"));
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(first, second) << firstDifference(first, second);
        // 50 and half of 100 are the same stored level: neither cue 8 nor cue
        // 9 differs; channel 2 is marked in group 1 and cue 7 only.
        EXPECT_EQ(first.count("<marked>2</marked>"), 2);
    }
}

// The temporary copy, made from a snapshot of the show, holds what the
// file would.
TEST_F(ShowFileRoundTripTest, RandomShowsSaveOpenAndSaveAgainToTheSameBytes)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setObjectForKey(dir.filePath(QStringLiteral("snapshots")), QStringLiteral("snapshot_directory"));
    defaults.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    std::mt19937 random(20261214);
    for (int show = 0; show < 24; ++show) {
        QZCueDocument doc;
        makeRandomShow(doc, random);
        ASSERT_TRUE(doc.saveTemporaryFile());
        QZBackgroundFileWriter::shared().waitUntilIdle();
        const QByteArray file = doc.xmlObject()->nsdataWithDocType(QString());
        const QByteArray copy = bytesOf(doc.temporaryCopyPath());
        EXPECT_EQ(copy, file) << "show " << show << ", " << firstDifference(copy, file);
        const auto [first, second] = saveOpenSave(doc, QStringLiteral("show%1").arg(show));
        ASSERT_FALSE(first.isEmpty()) << "show " << show;
        EXPECT_EQ(first, second) << "show " << show << ", " << firstDifference(first, second);
    }
    defaults.removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    defaults.removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// A level typed at 70 % opens at 70 %, though the file plays it as the hex
// step H B3 (70.196 %): the exact level sits beside the step. A file without
// it (an older one) opens at the step, and an exact level the step does not
// match (the step edited by hand) gives way to the step.
TEST_F(ShowFileRoundTripTest, ATypedLevelOpensAsItWasTyped)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    const auto setup = doc.channelsSetup();
    const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
    doc.setCueChannelSubindexLevel(cue, 1, 0, 70);
    doc.setCueChannelSubindexLevel(cue, 2, 0, 100);
    // Nine digits of the level as stored; one exactly halfway between two
    // such texts (205/1024 %) rounds away from zero.
    const auto cue2 = doc.cues()->cueForCueNumberCreateChannelsSetup(2, true, setup.get());
    doc.setCueChannelSubindexLevel(cue2, 3, 0, 33.3f);
    doc.setCueChannelSubindexLevel(cue2, 4, 0, 0.2001953125f);
    const auto [first, second] = saveOpenSave(doc, QStringLiteral("typed"));
    EXPECT_EQ(first, second) << firstDifference(first, second);
    EXPECT_TRUE(first.contains("Chan 1@Hb3 2@Hff")) << first.toStdString();
    EXPECT_TRUE(first.contains("<exact_levels>1.0@70</exact_levels>")) << first.toStdString();
    EXPECT_TRUE(first.contains("<exact_levels>3.0@33.2999992 4.0@0.200195313</exact_levels>")) << first.toStdString();

    const auto levelOfChannel1 = [&](const QByteArray &file) {
        const QString path = dir.filePath(QStringLiteral("edited.qzcues"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        QZCueDocument opened;
        CTError error;
        EXPECT_TRUE(opened.readFromURLOfTypeError(path, kType, &error)) << error.description().toStdString();
        const auto read = opened.cues()->existingCueForCueNumber(1);
        return read ? read->levelForChannelSubindex(1, 0) : -1.0;
    };
    EXPECT_FLOAT_EQ(float(levelOfChannel1(first)), 70.0f);
    QByteArray older = first;
    older.replace("<exact_levels>1.0@70</exact_levels>", "");
    EXPECT_FLOAT_EQ(float(levelOfChannel1(older)), float(179 * 100.0 / 255.0));
    QByteArray edited = first;
    edited.replace("Chan 1@Hb3", "Chan 1@H80");
    EXPECT_FLOAT_EQ(float(levelOfChannel1(edited)), float(128 * 100.0 / 255.0));
}
