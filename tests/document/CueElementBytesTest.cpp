// The show file's cue, group and sub elements keep their bytes: files, peers
// and the comparison of a show with its saved file read them, so a faster way
// of making them must make the same. The fixture holds what the writer made
// before it was made faster, for a table of records at the edges of what the
// text keeps: levels at 0, traces, halfway between hex steps, typed finer than
// the steps (exact levels), 16-bit parameters, marks (none, some, all), named
// parts, blocks and flags, texts needing escapes and characters beyond ASCII.
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZSub.h"
#include "document/QZCueCopy.h"
#include "document/QZCueDocument.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTAttributedString.h"

#include <QFile>

#include <vector>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

const QString kFixture = QStringLiteral(TESSALINE_TEST_DATA_DIR "/document/cue_elements.xml");

// The levels of the table: whole percents, DMX steps and the values either
// side of them, traces below the first step, values halfway between two
// steps or two nine-digit texts, and the ends.
const std::vector<float> kLevels = {
    0.0f,        1e-6f,     0.1f,  0.19607843f, 0.196078435f, 0.2f, 0.2001953125f, 0.39215687f, 1.0f,
    12.5f,       33.3f,     49.9f, 50.0f,       50.19608f,    70.0f, 75.0f,        99.6f,       99.8f,
    99.99f,      100.0f,    66.666664f, 0.19607842f, 87.84314f,
};

struct Record
{
    float number;
    // Which of kLevels the cue's channel n takes: (n * stride + offset) % size,
    // every channel marked when markEvery is 1, every markEvery-th else, none at 0.
    int stride;
    int offset;
    int markEvery;
    bool block = false;
    bool only = false;
    bool pagebreak = false;
    bool actionsOnly = false;
    const char *what = nullptr;
    const char *when = nullptr;
    const char *actions = nullptr;
    const char *preset = nullptr;
    double follow = -1;
    float link = -1;
    bool namedPart = false;
};

const Record kCues[] = {
    {1, 1, 0, 1},
    {2, 5, 3, 0, true, false, false, false, "Sunrise & \"dawn\" <slow> it's", "Act 1 > Scene 2"},
    {3, 7, 1, 3, false, true, true, false, "Théâtre — 𝄞 \xF0\x9F\x8E\xAD", nullptr, "EFXstart:Chase&Co;unpark:3>5"},
    {4.5f, 11, 2, 2, false, false, false, true, nullptr, "\nline one\nline two", nullptr, "1@50", 2.5, 7},
    {0.001f, 3, 5, 5, false, false, false, false, "'", nullptr, nullptr, "1", -1, -1, true},
    {999.5f, 13, 7, 1, true, true, false, false, "<>&'\"", "<>&'\"", "EFXstart:Chasé", "Éclairage <1> & 𝄞"},
};

void fillLevels(QZCue &cue, const Record &record, qint64 channels)
{
    const qint64 size = qint64(kLevels.size());
    for (qint64 n = 1; n <= channels; ++n) {
        cue.setChannelSubindexLevel(n, 0, kLevels[size_t((n * record.stride + record.offset) % size)]);
        cue.setChannelSubindexMark(n, 0, record.markEvery > 0 && n % record.markEvery == 0);
    }
    cue.setChannelSubindexLevel(3, 2, kLevels[size_t((record.stride + 4) % size)]);
    cue.setChannelSubindexLevel(3, 24, kLevels[size_t((record.stride * 3 + record.offset) % size)]);
    cue.setChannelSubindexMark(3, 24, record.markEvery == 1);
}

// Twenty channels; channel 3 a device with a parameter at subindex 2 and a
// 16-bit one at 24, channel 7 a 16-bit dimmer.
void makeShow(QZCueDocument &doc)
{
    constexpr qint64 kChannels = 20;
    doc.windowControllerDidLoadNib();
    doc.setUndoableNumberOfChannels(kChannels);
    doc.patchOneToOne();
    const auto setup = doc.channelsSetup();
    auto part = setup->channelTemplateForNumber(3)->parts().first();
    part->addSubchannelWithSubindexKey(2, QStringLiteral("Pan"));
    part->addSubchannelWithSubindexKey(24, QStringLiteral("Fine"));
    part->subchannelForSubindex(24)->setResolution(2);
    part->assignOffsets();
    setup->channelTemplateForNumber(7)->parts().first()->subchannelForSubindex(0)->setResolution(2);
    doc.updateForChangeToPatchTable();
    doc.updateAllForChannelsSetup();

    for (const Record &record : kCues) {
        const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(record.number, true, setup.get());
        fillLevels(*cue, record, kChannels);
        cue->setBlock(record.block);
        cue->setOnly(record.only);
        cue->setHasPageBreak(record.pagebreak);
        cue->setActionsOnly(record.actionsOnly);
        if (record.what)
            cue->setWhat(CTAttributedString(QString::fromUtf8(record.what)));
        if (record.when)
            cue->setWhen(CTAttributedString(QString::fromUtf8(record.when)));
        if (record.actions)
            cue->setActionsWithString(QString::fromUtf8(record.actions));
        if (record.preset)
            cue->addPreset(QString::fromUtf8(record.preset));
        if (record.follow >= 0)
            cue->setFollowon(record.follow);
        if (record.link >= 0)
            cue->setLink(record.link);
        if (record.namedPart) {
            cue->setChannelSubindexPartString(5, 0, QStringLiteral("2"));
            cue->setChannelSubindexPartString(3, 2, QStringLiteral("2"));
            cue->setUpStringPart(QStringLiteral("6"), QStringLiteral("2"));
        }
    }
    const auto group = doc.groups()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
    fillLevels(*group, {1, 9, 4, 2}, kChannels);
    const auto sub = doc.subs()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
    fillLevels(*sub, {1, 4, 6, 0}, kChannels);
    std::static_pointer_cast<QZSub>(sub)->setIndependent(true);
}

} // namespace

// The cue list's, groups' and subs' elements as the show file writes them,
// and each cue's element as the temporary copy writes it.
TEST(CueElementBytes, TheTableOfRecordsWritesTheBytesOfTheFixture)
{
    QZCueDocument doc;
    makeShow(doc);
    QByteArray bytes;
    for (const auto &list : {doc.cues(), doc.groups(), doc.subs()})
        bytes += list->xmlObject()->nsdataWithDocType(QString());
    QByteArray copies;
    for (qint64 i = 0; i < doc.cues()->count(); ++i)
        copies += QZCueCopy(*doc.cues()->cueAtIndex(i)).texts().file;

    QFile fixture(kFixture);
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly)) << kFixture.toStdString();
    const QByteArray expected = fixture.readAll();
    ASSERT_EQ(bytes.size(), expected.size());
    for (qsizetype at = 0; at < bytes.size(); ++at)
        ASSERT_EQ(bytes[at], expected[at])
            << "at " << at << ": " << bytes.mid(std::max<qsizetype>(0, at - 80), 160).toStdString();
    EXPECT_TRUE(bytes.contains(copies)) << copies.toStdString();
}
