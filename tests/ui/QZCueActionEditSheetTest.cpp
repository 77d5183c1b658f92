/*
 * Drives the cue action edit sheet with key presses and clicks, then compares the parameter string
 * that OK hands back. The fixture holds a show with two preset effects; open() builds an action
 * from a type and a parameter, runs the sheet on it and passes a callback that stores the result
 * in edited. A test then works the fields, popups or steppers and presses OK or Cancel. As edited
 * is shared by the sheets a test opens one after another, a check that nothing was handed back
 * needs it cleared first.
 */
#include "ui/Screenshot.h"
#include "playback/ShowFixture.h"

#include "cues/QZCueAction.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "ui/playback/QZCueActionEditSheet.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

namespace tessaline::test {
namespace {

class CueActionEditSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: Wave comes before Chase in the list, so one step up from Chase lands
        // on Wave.
        for (const char *name : {"Wave", "Chase"}) {
            show.playback->effectList().addNewPresetEffect();
            show.playback->effectList().effectAtIndex(show.playback->effectList().numberOfEffects() - 1)->setName(
                QLatin1String(name));
        }
    }
    // Opens the sheet for an action; the parameter OK gives lands in edited.
    QZCueActionEditSheet *open(int type, const QString &parameter)
    {
        // This action is gone once open() returns, while the sheet stays in use, so the sheet must
        // not hold on to it by reference.
        QZCueAction action;
        action.setActionType(type);
        action.setParameter(parameter);
        auto *sheet = QZCueActionEditSheet::runSheet(nullptr, action, *show.playback,
                                                     [this](const QString &p) { edited = p; });
        // runSheet gives null for an action with nothing to edit; that null is passed on, so
        // callers assert before they use the sheet.
        if (sheet) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        }
        return sheet;
    }
    static void clickOK(QZCueActionEditSheet *sheet)
    {
        QTest::mouseClick(sheet->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    // Show receives a pointer to manager, so it is declared after it and is destroyed first.
    Show show{clock, &manager};
    QString edited;
};

// An effect master action naming the bare effect: Chase chosen at 100; the
// operator picks Wave at 60.
TEST_F(CueActionEditSheet, EffectMasterChoosesTheEffectAndLevel)
{
    QZCueActionEditSheet *sheet = open(QZCueAction::kEFXMasterAction, QStringLiteral("Chase"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->chooserPopup()->currentText(), QStringLiteral("Chase"));
    EXPECT_EQ(sheet->levelField()->text(), QStringLiteral("100"));
    sheet->chooserPopup()->setFocus();
    QTest::keyClick(sheet->chooserPopup(), Qt::Key_Up);
    sheet->levelField()->setFocus();
    // Selecting the old text makes the typed digits replace it; otherwise 60 would be added to the
    // 100 already there.
    sheet->levelField()->selectAll();
    QTest::keyClicks(sheet->levelField(), QStringLiteral("60"));
    clickOK(sheet);
    EXPECT_EQ(edited, QStringLiteral("Wave@60"));
}

// An OSC parameter without a "~" comes back as the default destination and the message "/test",
// not "/go". For MSC, the format number field and the format popup follow each other both ways.
TEST_F(CueActionEditSheet, OSCDefaultsMSCFormatsAndCancel)
{
    QZCueActionEditSheet *osc = open(QZCueAction::kOSCAction, QStringLiteral("/go"));
    ASSERT_TRUE(osc);
    EXPECT_EQ(osc->pages()->currentWidget()->objectName(), QStringLiteral("oscPage"));
    EXPECT_EQ(osc->oscDestinationField()->text(), QStringLiteral("127.0.0.1:53000"));
    clickOK(osc);
    EXPECT_EQ(edited, QStringLiteral("127.0.0.1:53000~/test"));

    // Without this, edited would still hold the OSC result and the isNull() check after Cancel
    // would fail.
    edited.clear();
    QZCueActionEditSheet *msc = open(QZCueAction::kMSCAction, QStringLiteral("GO/1/7"));
    ASSERT_TRUE(msc);
    msc->mscFormatField()->setFocus();
    msc->mscFormatField()->selectAll();
    QTest::keyClicks(msc->mscFormatField(), QStringLiteral("127"));
    // The popup position is not the format number: entry 7 stands for 127, and the entry before it
    // writes 60.
    EXPECT_EQ(msc->mscFormatPopup()->currentIndex(), 7);
    msc->mscFormatPopup()->setFocus();
    QTest::keyClick(msc->mscFormatPopup(), Qt::Key_Up);
    EXPECT_EQ(msc->mscFormatField()->text(), QStringLiteral("60"));
    QTest::mouseClick(msc->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_TRUE(edited.isNull()) << "Cancel changes nothing";

    EXPECT_FALSE(open(QZCueAction::kStopAllAction, QString())) << "nothing to edit";
}

// The MSC device id and the MIDI channel each have a stepper: it follows what
// is typed, and a step writes the field that OK reads.
TEST_F(CueActionEditSheet, DeviceIdAndMIDIChannelStepWithTheirSteppers)
{
    constexpr int kMIDIControlChange = 22; // "midi-cc:"
    // A stepper shows its largest value whole.
    const auto showsWhole = [](QSpinBox *stepper) {
        // A spin box shows its number in an inner line edit, so that is the widget whose width
        // counts, not the stepper's own.
        const QLineEdit *text = stepper->findChild<QLineEdit *>();
        const int needed = text->fontMetrics().horizontalAdvance(QString::number(stepper->maximum()));
        return text->isVisible() && text->contentsRect().width() >= needed;
    };
    QZCueActionEditSheet *msc = open(QZCueAction::kMSCAction, QStringLiteral("1/1/1/7"));
    ASSERT_TRUE(msc);
    EXPECT_TRUE(showsWhole(msc->mscDeviceStepper())) << msc->mscDeviceStepper()->width() << " px";
    saveScreenshot(*msc, "msc-action-sheet.png");
    EXPECT_EQ(msc->mscDeviceStepper()->value(), 1);
    msc->mscDeviceField()->setFocus();
    msc->mscDeviceField()->selectAll();
    QTest::keyClicks(msc->mscDeviceField(), QStringLiteral("5"));
    EXPECT_EQ(msc->mscDeviceStepper()->value(), 5);
    msc->mscDeviceStepper()->setFocus();
    QTest::keyClick(msc->mscDeviceStepper(), Qt::Key_Up);
    // The typed 5 moved the stepper to 5, and one step up writes 6 back. In the result only the
    // first part differs: "1/1/1/7" becomes "6/1/1/7".
    EXPECT_EQ(msc->mscDeviceField()->text(), QStringLiteral("6"));
    clickOK(msc);
    EXPECT_EQ(edited, QStringLiteral("6/1/1/7"));

    QZCueActionEditSheet *midi = open(kMIDIControlChange, QStringLiteral("2/7/100"));
    ASSERT_TRUE(midi);
    EXPECT_TRUE(showsWhole(midi->midiChannelStepper())) << midi->midiChannelStepper()->width() << " px";
    saveScreenshot(*midi, "midi-action-sheet.png");
    EXPECT_EQ(midi->midiChannelStepper()->value(), 2);
    midi->midiChannelStepper()->setFocus();
    QTest::keyClick(midi->midiChannelStepper(), Qt::Key_Down);
    // The first press goes from 2 to 1; the second has to stay at 1 instead of reaching 0.
    QTest::keyClick(midi->midiChannelStepper(), Qt::Key_Down);
    EXPECT_EQ(midi->midiChannelField()->text(), QStringLiteral("1")) << "channels start at 1";
    clickOK(midi);
    EXPECT_EQ(edited, QStringLiteral("1/7/100"));
}

} // namespace
} // namespace tessaline::test
