/*
 * Checks the display configurations of a show: their settings, colours, box layout and
 * annotations, and the manager that keeps a list of them with one current entry. Most tests build
 * a configuration from a short XML text or from the fixture file, then look at its values or at
 * the names and order of the elements it writes back. Colours come from the XML, else from the
 * stored preferences, else from the defaults, and the preferences are shared by the whole process,
 * so the fixture class clears them around each test. The last test takes the configurations
 * through a complete show file.
 */
#include "document/QZCueDocument.h"
#include "document/QZDisplayConfig.h"
#include "document/QZDisplayConfigManager.h"
#include "document/QZDisplayLabel.h"
#include "document/QZDisplayLine.h"
#include "patch/QZColorEntry.h"
#include "platform/CTUserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

using Role = QZDisplayConfig::ColorRole;

// Compared byte for byte with what the writer produces, so any change to the element order or
// number format needs this file changed too.
const QString kFixture = QStringLiteral(TESSALINE_TEST_DATA_DIR "/document/stage.qzdconfig");

// A file that cannot be opened gives an empty array, just as an empty file does, so callers check
// separately that the reading or writing itself worked.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts the XML prolog in front, so the tests need only write the element. configOf checks the
// result for null; callers that dereference it at once must pass well-formed text.
CTXMLObject::Ptr elementOf(const QString &xml)
{
    return CTXMLObject::rootWithString(QString(CTXMLObject::XMLProlog) + xml);
}

QZDisplayConfig::Ptr configOf(const QString &xml)
{
    const auto root = elementOf(xml);
    return root ? QZDisplayConfig::displayConfigWithXMLObject(*root) : nullptr;
}

// Names in written order, for tests where the sequence of elements matters and not only their
// presence.
QStringList childNames(const CTXMLObject &xml)
{
    QStringList names;
    for (const auto &child : xml.children())
        names << child->ident();
    return names;
}

// The parameters are double, so a float literal such as 0.1f arrives as about 0.1000000015 and not
// as 0.1. Tests that expect a colour read from XML pass floats for such values.
CTColor rgb(double r, double g, double b, double a = 1.0)
{
    return CTColor::colorWithCalibratedRed(r, g, b, a);
}

// Every test starts from the registered defaults: no stored colours.
class DisplayConfigTest : public ::testing::Test
{
protected:
    // Cleared on both sides: before, against preferences left by something else, and after, so
    // that this test leaves none behind.
    void SetUp() override { clearPreferences(); }
    void TearDown() override { clearPreferences(); }
    static void clearPreferences()
    {
        auto &defaults = CTUserDefaults::standardUserDefaults();
        // Goes through the roles by number, so a new role is cleared too as long as
        // kColorRoleCount covers it.
        for (int role = 0; role < QZDisplayConfig::kColorRoleCount; ++role)
            defaults.removeObjectForKey(QZDisplayConfig::preferenceKeyForRole(Role(role)));
        // Not a colour, but a configuration without its own setting takes its wide channels from
        // this key.
        defaults.removeObjectForKey(QString::fromLatin1(WideChannelDisplayKey));
    }
    QTemporaryDir dir;
};

TEST_F(DisplayConfigTest, FileReadsAndWritesBackByteForByte)
{
    const auto config = QZDisplayConfigManager::displayConfigFromFile(kFixture);
    // The checks below dereference the configuration, so the test has to stop here if the file was
    // not read.
    ASSERT_TRUE(config);
    EXPECT_EQ(config->name(), QStringLiteral("Stage & Pit"));
    EXPECT_EQ(config->levelDisplayMode(), QZDisplayConfig::kHexLevels);
    EXPECT_TRUE(config->channelDisplayFlag(QZDisplayConfig::kCustomLayoutFlag));
    EXPECT_TRUE(config->hideUnpatchedChannels());
    EXPECT_DOUBLE_EQ(config->zoom(), 1.25);
    EXPECT_TRUE(config->liveModePreview());
    EXPECT_TRUE(config->disableCueListProgress());
    EXPECT_TRUE(config->dimStaticOutChannels());
    EXPECT_FALSE(config->wideChannels());
    EXPECT_EQ(config->colorForUnpatchedIncreasedLevelDisplay(), rgb(0, 0, 0.6f, 0.5));
    ASSERT_TRUE(config->channelBoxes());
    ASSERT_EQ(config->channelBoxes()->size(), 2);
    EXPECT_EQ(config->channelBoxes()->at(1)->channel(), 12);
    EXPECT_EQ(config->channelBoxes()->at(0)->alignment(), QZChannelBox::kAlignCentre);
    EXPECT_EQ(config->channelBoxes()->at(0)->frame(), QRectF(10, 20, 40, 30));
    ASSERT_TRUE(config->annotations());
    ASSERT_EQ(config->annotations()->size(), 2);
    EXPECT_DOUBLE_EQ(config->channelBoxesHeight(), 216.0);

    const QString written = dir.filePath(QStringLiteral("copy.qzdconfig"));
    ASSERT_TRUE(QZDisplayConfigManager::writeDisplayConfigToFile(*config, written));
    // The first pass: file to configuration to file. The next two checks take the copy and the
    // reread file through the same comparison, so a value lost in either shows up as a difference
    // in the text.
    EXPECT_EQ(bytesOf(written), bytesOf(kFixture));
    // A copy writes the same text; script exchange uses it as well.
    EXPECT_EQ(QZDisplayConfigManager::xmlStringOfDisplayConfig(*config->copy()).toUtf8(), bytesOf(kFixture));
    // Reading the written file gives the same text again.
    const auto again = QZDisplayConfigManager::displayConfigFromFile(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(QZDisplayConfigManager::xmlStringOfDisplayConfig(*again).toUtf8(), bytesOf(kFixture));

    // A file that does not exist gives null and not a configuration with default values.
    EXPECT_FALSE(QZDisplayConfigManager::displayConfigFromFile(dir.filePath(QStringLiteral("missing.qzdconfig"))));
}

TEST_F(DisplayConfigTest, MissingElementsTakeTheDefaults)
{
    // Set before the text is read, because the missing element is filled in from the preference at
    // that time. It is what makes wideChannels true below.
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QString::fromLatin1(WideChannelDisplayKey));
    const auto config = configOf(QStringLiteral("<dc><name>Only</name></dc>"));
    ASSERT_TRUE(config);
    EXPECT_EQ(config->name(), QStringLiteral("Only"));
    EXPECT_DOUBLE_EQ(config->zoom(), 1.0);
    EXPECT_EQ(config->channelDisplayMode(), 0);
    EXPECT_EQ(config->levelDisplayMode(), QZDisplayConfig::kPercentLevels);
    EXPECT_TRUE(config->wideChannels());
    EXPECT_FALSE(config->dimStaticOutChannels());
    // Null means that no layout is stored, which is different from a stored layout.
    EXPECT_FALSE(config->channelBoxes());
    // With no annotation the highest point counts as 0, and 0 + 16 gives 16.
    EXPECT_DOUBLE_EQ(config->channelBoxesHeight(), 16.0);
    // Stops before GraphicDisplay: the graphic and label colours have no fixed default here and
    // are compared below with the colours they follow.
    for (int role = 0; role < int(Role::GraphicDisplay); ++role)
        EXPECT_EQ(config->color(Role(role)), QZDisplayConfig::defaultColorForRole(Role(role))) << role;
    EXPECT_EQ(config->colorForGraphicDisplay(), config->colorForUnpatchedChannelDisplay());
    EXPECT_EQ(config->colorForLabelDisplay(), config->colorForStaticLevelDisplay());
    // A setting left at its default can be absent from the output, so a reader must not count on
    // finding every element.
    EXPECT_FALSE(childNames(*config->xmlobject()).contains(QStringLiteral("dmScOt")));

    // Graphic and label colours missing or unreadable follow the unpatched
    // channel and static level colours read so far; others keep the preference.
    const auto fallback = configOf(QStringLiteral("<dc><ucdcl>0.1,0.2,0.3</ucdcl><sccl>0.4,0.5,0.6,0.5</sccl>"
                                                  "<lblcl>nonsense</lblcl><dcl>0.5,0.5</dcl>"
                                                  "<cdcl> 0.5, 0.5 ,0.5</cdcl></dc>"));
    ASSERT_TRUE(fallback);
    // There is no graphic colour in the text, so it takes the 0.1, 0.2, 0.3 just read for
    // unpatched channels and not the preference.
    EXPECT_EQ(fallback->colorForGraphicDisplay(), rgb(0.1f, 0.2f, 0.3f));
    // The label colour is present but unreadable, which counts the same as missing. The alpha of
    // 0.5 is taken over as well.
    EXPECT_EQ(fallback->colorForLabelDisplay(), rgb(0.4f, 0.5f, 0.6f, 0.5f));
    // Two numbers are too few for a colour, so the background keeps its preference, here the
    // default.
    EXPECT_EQ(fallback->colorForDisplayBackground(), QZDisplayConfig::defaultColorForRole(Role::DisplayBackground));
    // Spaces around the numbers are accepted, and a missing fourth number means full opacity.
    EXPECT_EQ(fallback->colorForChannelDisplay(), rgb(0.5, 0.5, 0.5));
}

TEST_F(DisplayConfigTest, UnpatchedLevelColoursAreStoredAsChosenAndDarkenedOnlyWhenDrawn)
{
    // These values and their halves are exact in binary, so the comparisons below need no
    // tolerance.
    const CTColor chosen = rgb(0.75, 0.5, 0.25);
    QZDisplayConfig::setPreferedColorForKey(chosen, QStringLiteral("color4unstatic_disp"));
    // A newly made configuration takes its colours from the preferences, so this reads back what
    // was stored one line earlier.
    QZDisplayConfig first;
    EXPECT_EQ(first.colorForUnpatchedStaticLevelDisplay(), chosen);
    EXPECT_EQ(QZDisplayConfig().colorForUnpatchedStaticLevelDisplay(), chosen); // read twice: the same

    // Saves and reads, to the preferences and through XML, never darken it.
    auto config = QZDisplayConfig::displayConfig();
    // Darkening anywhere on the way would add up: red 0.75 would be 0.375 after one round and
    // about 0.094 after three.
    for (int round = 0; round < 3; ++round) {
        config->saveColorsToDefaults();
        config->loadColorsFromDefaults();
        config = QZDisplayConfig::displayConfigWithXMLObject(*config->xmlobject());
    }
    EXPECT_EQ(config->colorForUnpatchedStaticLevelDisplay(), chosen);
    // Another unpatched colour that was never set must still be its plain default after the same
    // three rounds.
    EXPECT_EQ(config->colorForUnpatchedDecreasedLevelDisplay(), QZDisplayConfig::defaultColorForRole(Role::UnpatchedDecreasedLevelDisplay));

    // Drawing darkens the three unpatched level colours halfway to black, once.
    EXPECT_EQ(config->drawingColor(Role::UnpatchedStaticLevelDisplay), rgb(0.375, 0.25, 0.125));
    // The default has full blue, and half of 1 is 0.5.
    EXPECT_EQ(config->drawingColor(Role::UnpatchedIncreasedLevelDisplay), rgb(0, 0, 0.5));
    // Darkening applies to level colours only; the unpatched channel colour, like the patched
    // level colours, is drawn as stored.
    EXPECT_EQ(config->drawingColor(Role::UnpatchedChannelDisplay), config->colorForUnpatchedChannelDisplay());
    EXPECT_EQ(config->drawingColor(Role::StaticLevelDisplay), config->colorForStaticLevelDisplay());

    // A malformed stored colour gives no colour for its role.
    CTUserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral("red"), QStringLiteral("color4up_disp"));
    // A stored value that cannot be read is not replaced by the default, so code that uses a
    // colour has to expect an empty one.
    EXPECT_FALSE(QZDisplayConfig().colorForIncreasedLevelDisplay());
    EXPECT_FALSE(QZDisplayConfig().drawingColor(Role::IncreasedLevelDisplay));
}

TEST_F(DisplayConfigTest, LayoutAndAnnotationsAreWrittenOnlyWithStoredBoxes)
{
    // Annotations without boxes: neither height nor graphics are written.
    auto config = QZDisplayConfig::displayConfig();
    config->setAnnotations(QZDisplayConfig::Annotations{std::make_shared<QZDisplayLine>()});
    // The boxes are what counts: without them the layout part is left out as a whole, even though
    // an annotation has been set.
    QStringList names = childNames(*config->xmlobject());
    EXPECT_FALSE(names.contains(QStringLiteral("chan_box_ht")));
    EXPECT_FALSE(names.contains(QStringLiteral("graphics")));
    // ... and a copy drops them, with height 0.
    config->setChannelBoxesHeight(50);
    const auto copied = config->copy();
    EXPECT_FALSE(copied->annotations());
    // The 50 set above is not carried over, since the height belongs to the layout that the copy
    // leaves out.
    EXPECT_DOUBLE_EQ(copied->channelBoxesHeight(), 0.0);

    // With boxes, the order ends with the layout: boxes, height, graphics.
    config->setChannelBoxes(QZDisplayConfig::ChannelBoxes{std::make_shared<QZChannelBox>(3, QRectF(0, 0, 20, 10))});
    names = childNames(*config->xmlobject());
    // Keeps the start position passed to mid() below from becoming negative.
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.mid(names.size() - 3),
              (QStringList{QStringLiteral("chan_boxes"), QStringLiteral("chan_box_ht"), QStringLiteral("graphics")}));
    EXPECT_EQ(names.first(), QStringLiteral("lvm"));
    // A deep copy: changing the copy's box leaves the source alone.
    const auto deep = config->copy();
    deep->channelBoxes()->at(0)->setChannel(9);
    // Boxes are held through shared pointers, so copying just the list would have let the 9 show
    // up here.
    EXPECT_EQ(config->channelBoxes()->at(0)->channel(), 3);

    // "chan_boxes" without "cb": no stored layout, but its height is read.
    const auto empty = configOf(QStringLiteral("<dc><chan_boxes/><chan_box_ht>40</chan_box_ht></dc>"));
    EXPECT_FALSE(empty->channelBoxes());
    EXPECT_DOUBLE_EQ(empty->channelBoxesHeight(), 40.0);
    // The height is at least the highest annotation plus 16; unknown kinds are skipped.
    const auto annotated = configOf(QStringLiteral(
        "<dc><graphics><g><t>1</t><y>70</y></g><g><t>7</t><y>900</y></g><g><y>800</y></g></graphics></dc>"));
    ASSERT_TRUE(annotated->annotations());
    // Only type 1 is kept. The entry of type 7 and the one without a type are dropped without
    // making the whole text invalid.
    EXPECT_EQ(annotated->annotations()->size(), 1);
    // 70 + 16 = 86. The dropped entries at 900 and 800 do not count towards the height.
    EXPECT_DOUBLE_EQ(annotated->channelBoxesHeight(), 86.0);
    const auto notANumber = configOf(QStringLiteral("<dc><chan_boxes/><chan_box_ht>nan</chan_box_ht></dc>"));
    // A height that is not a number is ignored, which leaves the minimum of 0 + 16.
    EXPECT_DOUBLE_EQ(notANumber->channelBoxesHeight(), 16.0);
}

TEST_F(DisplayConfigTest, AutoZoomFitsTheStoredLayout)
{
    struct Case
    {
        const char *name;
        double right; // 0: no boxes
        double height;
        std::optional<QSizeF> view;
        double zoom;
    };
    // A margin of 10 is taken off each side of the view and the smaller ratio wins. "width
    // decides": (500 - 10) / 490 = 1.0 against (300 - 10) / 100 = 2.9. "height decides": (60 - 10)
    // / 100 = 0.5 against 490 / 100 = 4.9. "no height" uses the width alone, 490 / 245 = 2.0.
    const QList<Case> cases{
        {"nothing stored", 0, 100, QSizeF(500, 300), 0.7},
        {"width decides", 490, 100, QSizeF(500, 300), 1.0},
        {"height decides", 100, 100, QSizeF(500, 60), 0.5},
        {"no height", 245, 0, QSizeF(500, 300), 2.0},
        {"no view keeps it", 100, 100, std::nullopt, 0.7},
    };
    for (const Case &c : cases) {
        QZDisplayConfig config;
        // Differs from the default zoom of 1.0, so the cases that expect 0.7 show that the zoom
        // was left alone and not reset.
        config.setZoom(0.7);
        // The box is 40 wide and placed so that its right edge lies at c.right; 490 gives a box
        // from 450 to 490.
        if (c.right > 0)
            config.setChannelBoxes(QZDisplayConfig::ChannelBoxes{
                std::make_shared<QZChannelBox>(1, QRectF(c.right - 40, 0, 40, 10))});
        config.setChannelBoxesHeight(c.height);
        config.autoZoomInView(c.view);
        EXPECT_NEAR(config.zoom(), c.zoom, 1e-6) << c.name;
    }
    // Annotations reach as far right as their largest x.
    QZDisplayConfig config;
    auto line = std::make_shared<QZDisplayLine>();
    line->setEnd(QPointF(980, 0));
    config.setAnnotations(QZDisplayConfig::Annotations{line});
    config.setChannelBoxesHeight(100);
    config.autoZoomInView(QSizeF(500, 300));
    // (500 - 10) / 980 = 0.5, which is below the 2.9 that the height would allow.
    EXPECT_NEAR(config.zoom(), 0.5, 1e-6);
}

TEST_F(DisplayConfigTest, FlagsAndWideChannels)
{
    QZDisplayConfig config;
    config.setWideChannels(false);
    EXPECT_FALSE(config.showWideChannels());
    config.setHideUnpatchedChannels(true);
    // Hiding unpatched channels shows wide channels even though the setting itself is still off.
    EXPECT_TRUE(config.showWideChannels());
    config.toggleChannelDisplayFlag(QZDisplayConfig::kColumnsFlag);
    // 33 is 32 + 1, the bits for columns and for hiding unpatched channels set together.
    EXPECT_EQ(config.channelDisplayMode(), 33);
    // Clears the same bit that setHideUnpatchedChannels set, so with the second toggle of the
    // columns nothing remains.
    config.setChannelDisplayFlagTo(QZDisplayConfig::kHideUnpatchedFlag, false);
    config.toggleChannelDisplayFlag(QZDisplayConfig::kColumnsFlag);
    EXPECT_EQ(config.channelDisplayMode(), 0);
    EXPECT_FALSE(config.showWideChannels());
}

TEST_F(DisplayConfigTest, LabelsAndLinesReadHitTestAndWrite)
{
    // The attributes a label is measured and drawn with when it has none of its own.
    const QZLabelTextAttributes display(QZLabelTextAttributes::labelFontOfSize(), rgb(1, 1, 0));
    QZDisplayConfig config;
    // The result of elementOf is dereferenced unchecked, so each text passed here has to be well
    // formed.
    auto read = [](const QString &xml) { return QZDisplayAnnotation::displayAnnotationWithXMLObject(*elementOf(xml)); };

    const auto label = read(QStringLiteral("<g><t>2</t><x>10</x><y>20</y><s>Stage left</s></g>"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->type(), QZDisplayAnnotation::kLabelType);
    bool isCommand = false;
    // The top left corner belongs to the label. Without a command the answer is the label's text,
    // and isCommand stays false.
    EXPECT_EQ(label->annotationTextAtPoint(QPointF(10, 20), display, isCommand), QStringLiteral("Stage left"));
    EXPECT_FALSE(isCommand);
    const QRectF bounds = label->boundsWithAttributes(display);
    EXPECT_EQ(bounds.topLeft(), QPointF(10, 20));
    EXPECT_GT(bounds.width(), 0);
    EXPECT_FALSE(label->annotationTextAtPoint(bounds.bottomRight(), display, isCommand)); // far edges are outside
    EXPECT_FALSE(label->annotationTextAtPoint(QPointF(9.9, 20), display, isCommand));
    // Default attributes: neither size nor font is written.
    QStringList names = childNames(*label->xmlobject());
    EXPECT_EQ(names, (QStringList{QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("s")}));

    // With a command, the first label in list order answers with it.
    const auto button = read(QStringLiteral("<g><t>2</t><x>10</x><y>20</y><s>Go</s><cmd>GO</cmd>"
                                            "<fc>1,0,0</fc><fs>12</fs></g>"));
    // Both labels start at the same point, so a hit at (11, 21) falls in each of them and only the
    // list order decides.
    config.setAnnotations(QZDisplayConfig::Annotations{button, label});
    // Set back so that the true expected below can only come from this call.
    isCommand = false;
    EXPECT_EQ(config.annotationTextAtPoint(QPointF(11, 21), display, isCommand), QStringLiteral("GO"));
    EXPECT_TRUE(isCommand);
    // The button has a colour and a size of its own, so unlike the first label it writes them.
    names = childNames(*button->xmlobject());
    EXPECT_TRUE(names.contains(QStringLiteral("fc")));
    EXPECT_TRUE(names.contains(QStringLiteral("fs")));
    // Without own colours it draws with the display's attributes.
    config.clearCustomColors();
    names = childNames(*button->xmlobject());
    for (const char *gone : {"fc", "fs", "fn"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(gone))) << gone;

    // No text: neither text nor command is written.
    auto bare = std::make_shared<QZDisplayLabel>();
    // Without text there is nothing to click on, so the command set next is left out of the output
    // as well.
    bare->setText(QString());
    bare->setCommand(QStringLiteral("GO"));
    EXPECT_EQ(childNames(*bare->xmlobject()), (QStringList{QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("y")}));

    // A missing font falls back to the label font at the size asked; a font
    // without a colour draws white.
    const auto missing = read(QStringLiteral("<g><t>2</t><s>x</s><fn>No Such Font 42</fn><fs>20</fs></g>"));
    // The cast is valid only because type 2 in the text makes a label.
    const auto &attributes = static_cast<QZDisplayLabel &>(*missing).textAttributes();
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->font().family(), QZLabelTextAttributes::labelFontOfSize().family());
    // Only the family falls back; the size of 20 is still taken from the text.
    EXPECT_DOUBLE_EQ(attributes->font().pointSizeF(), 20.0);
    EXPECT_EQ(attributes->foregroundColor(), rgb(1, 1, 1));

    // Lines: bounds span both points; width is written only when not 1.
    const auto line = read(QStringLiteral("<g><t>1</t><x>0</x><y>0</y><ex>100</ex><ey>50</ey></g>"));
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->maxX(), 100.0);
    // The bounds go by the two end points alone and take nothing from the display attributes,
    // which matter for labels.
    EXPECT_EQ(line->boundsWithAttributes(display), QRectF(0, 0, 100, 50));
    // The point lies inside the bounds, but a line has no text to answer with.
    EXPECT_FALSE(line->annotationTextAtPoint(QPointF(1, 1), display, isCommand));
    EXPECT_FALSE(childNames(*line->xmlobject()).contains(QStringLiteral("sw")));
    line->setGsize(2.5);
    EXPECT_TRUE(childNames(*line->xmlobject()).contains(QStringLiteral("sw")));
    const auto back = read(QStringLiteral("<g><t>1</t><ex>-10</ex><fc>bad</fc></g>"));
    // The start is missing and counts as 0, so the line runs to the left from 0 to -10. Its
    // largest x is then the start, and the bounds begin at the end point.
    EXPECT_DOUBLE_EQ(back->maxX(), 0.0);
    EXPECT_DOUBLE_EQ(back->boundsWithAttributes(display).x(), -10.0);
    // An unreadable line colour leaves the line without one, and the line itself is still read.
    EXPECT_FALSE(back->color());
}

TEST_F(DisplayConfigTest, ManagerKeepsOneCurrentConfiguration)
{
    QZDisplayConfigManager manager;
    // A new manager already holds one entry, so there is always a current configuration to return.
    ASSERT_EQ(manager.configurations().size(), 1);
    EXPECT_EQ(manager.currentDisplayConfig()->name(), QStringLiteral("Main"));
    manager.currentDisplayConfig()->setName(QStringLiteral("Stage"));
    // True adds a copy of the current entry with "-copy" after its name, false a fresh "untitled"
    // one. Neither changes which entry is current.
    manager.addNewDisplayConfiguration(true);
    manager.addNewDisplayConfiguration(false);
    ASSERT_EQ(manager.configurations().size(), 3);
    EXPECT_EQ(manager.configurations().at(1)->name(), QStringLiteral("Stage-copy"));
    EXPECT_EQ(manager.configurations().at(2)->name(), QStringLiteral("untitled"));
    EXPECT_EQ(manager.currentIndex(), 0u);

    // Removing before the current entry moves the index with it.
    manager.setCurrentIndex(2);
    manager.removeDisplayConfigurationAtIndex(1);
    // Entry 2 moved down to 1 when the one before it went, so the index has to follow to stay on
    // "untitled".
    EXPECT_EQ(manager.currentIndex(), 1u);
    EXPECT_EQ(manager.currentDisplayConfig()->name(), QStringLiteral("untitled"));
    manager.setCurrentIndex(0);
    manager.removeDisplayConfigurationAtIndex(0);
    // When the current entry itself is removed, the index stays at 0 and now names the entry that
    // moved up.
    EXPECT_EQ(manager.currentIndex(), 0u);
    manager.removeDisplayConfigurationAtIndex(0); // the last one stays
    manager.removeDisplayConfigurationAtIndex(7);
    // Neither call had an effect: one would have emptied the list, the other named an index past
    // its end.
    EXPECT_EQ(manager.configurations().size(), 1);

    // A copy shares no configuration with its source.
    const auto copy = manager.copy();
    copy->currentDisplayConfig()->setZoom(3);
    EXPECT_DOUBLE_EQ(manager.currentDisplayConfig()->zoom(), 1.0);
}

TEST_F(DisplayConfigTest, ManagerReadsScriptTextAndItsShowElement)
{
    const QString text = QString::fromUtf8(bytesOf(kFixture));
    QZDisplayConfigManager manager;
    // Used only for the set-up before the replace, after which the returned configuration is the
    // one to look at.
    auto &current = *manager.currentDisplayConfig();
    current.setName(QStringLiteral("Front"));
    // These values differ from those in the fixture text, so the checks below can tell which side
    // each setting came from.
    current.setZoom(0.8);
    current.setLevelDisplayMode(QZDisplayConfig::kDMXLevels);

    // Replace keeps the current settings, name and colours; only the layout comes from the text.
    const auto replaced = manager.addDisplayConfigurationWithXMLStringCueViewReplace(text, nullptr, QSizeF(500, 300), true);
    // Replacing works on the current entry and leaves the length of the list as it was.
    ASSERT_EQ(manager.configurations().size(), 1);
    EXPECT_EQ(manager.currentDisplayConfig(), replaced);
    EXPECT_EQ(replaced->name(), QStringLiteral("Front"));
    // The view is passed here too, but its size is not used: a fit by height would give (300 - 10)
    // / 216, about 1.34.
    EXPECT_DOUBLE_EQ(replaced->zoom(), 0.8);
    EXPECT_EQ(replaced->levelDisplayMode(), QZDisplayConfig::kDMXLevels);
    EXPECT_EQ(replaced->colorForLiveDisplayBackground(), QZDisplayConfig::defaultColorForRole(Role::LiveDisplayBackground));
    ASSERT_TRUE(replaced->channelBoxes());
    EXPECT_EQ(replaced->channelBoxes()->size(), 2);
    EXPECT_EQ(replaced->annotations()->size(), 2);

    // Import appends, fits the zoom and makes it current; unreadable text gives the defaults.
    const auto imported = manager.addDisplayConfigurationWithXMLStringCueViewReplace(text, nullptr, QSizeF(210, 1000), false);
    // The new entry goes to the end, after the replaced one, and becomes current straight away.
    EXPECT_EQ(manager.currentIndex(), 1u);
    EXPECT_EQ(imported->name(), QStringLiteral("Stage & Pit"));
    // The width decides, since the height would allow (1000 - 10) / 216, about 4.6.
    EXPECT_NEAR(imported->zoom(), 2.0, 1e-6); // (210 - 10) / 100
    const auto junk = manager.addDisplayConfigurationWithXMLStringCueViewReplace(QStringLiteral("<dc"), nullptr,
                                                                                 std::nullopt, false);
    // Unreadable text is no error for the caller: an entry with default values is still added and
    // made current.
    EXPECT_EQ(junk->name(), QStringLiteral("untitled"));
    EXPECT_DOUBLE_EQ(junk->channelBoxesHeight(), 16.0);
    EXPECT_EQ(manager.currentIndex(), 2u);

    // The show element: current index first, then the list; read back whole.
    const auto xml = manager.xmlobject();
    EXPECT_EQ(childNames(*xml), (QStringList{QStringLiteral("current_config"), QStringLiteral("configs")}));
    QZDisplayConfigManager read;
    read.setupWithXMLObject(*xml);
    // Comparing the written text covers all three entries at once, including the one made from
    // unreadable text.
    EXPECT_EQ(read.xmlobject()->xmlString(), xml->xmlString());
    EXPECT_EQ(read.currentIndex(), 2u);

    // An index out of range leaves the first current; no "dc" leaves the list alone.
    const auto twoOfThem = elementOf(QStringLiteral("<display_configs><current_config>5</current_config><configs>"
                                                    "<dc><name>A</name></dc><dc><name>B</name></dc></configs>"
                                                    "</display_configs>"));
    read.setupWithXMLObject(*twoOfThem);
    EXPECT_EQ(read.configurations().size(), 2);
    // The index was 2 before this call, so 0 shows that it was set back and not simply kept.
    EXPECT_EQ(read.currentIndex(), 0u);
    read.setupWithXMLObject(*elementOf(QStringLiteral("<display_configs><configs/></display_configs>")));
    // An element without any configuration must not empty the list, because the manager needs at
    // least one entry.
    EXPECT_EQ(read.configurations().size(), 2);
}

TEST_F(DisplayConfigTest, ShowFileKeepsTheConfigurations)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    // The changes are made to a copy; the document takes them over only through
    // applyDisplayConfigurations below.
    auto manager = doc.userDisplayManager()->copy();
    manager->addDisplayConfigurationWithXMLStringCueViewReplace(QString::fromUtf8(bytesOf(kFixture)), nullptr,
                                                                std::nullopt, false);
    int applied = 0;
    doc.setDisplayConfigurationsAppliedHandler([&] { ++applied; });
    doc.applyDisplayConfigurations(manager);
    // The handler has already run when the call returns, and once for the whole set, not once per
    // entry.
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(doc.isDocumentEdited());
    const QByteArray saved = doc.dataOfTypeError(QString::fromLatin1(QZCueDocument::kShowFileType), nullptr).value();
    // The root carries the current configuration's settings for older readers.
    EXPECT_NE(saved.indexOf("<level_display_mode>1</level_display_mode>"), -1);
    EXPECT_NE(saved.indexOf("<hide_unpatched>y</hide_unpatched>"), -1);

    QZCueDocument opened;
    ASSERT_TRUE(opened.readFromDataOfTypeError(saved, QString::fromLatin1(QZCueDocument::kShowFileType), nullptr));
    ASSERT_EQ(opened.userDisplayManager()->configurations().size(), 2);
    // The imported entry stands second in the list, and the show file has kept it as the current
    // one.
    EXPECT_EQ(opened.userDisplayManager()->currentIndex(), 1u);
    EXPECT_EQ(opened.currentDisplayConfig()->name(), QStringLiteral("Stage & Pit"));

    // Without configurations, the root's settings apply to the current one.
    QByteArray older = saved;
    // Cuts from the start of the opening tag to the end of the closing one. The tag's own length
    // is added because indexOf gives where the closing tag begins.
    older.replace(older.indexOf("<display_configs>"),
                  older.indexOf("</display_configs>") + int(qstrlen("</display_configs>")) - older.indexOf("<display_configs>"),
                  "");
    // If a remainder were left, the document below could still read configurations and the root's
    // settings would not be put to the test.
    ASSERT_EQ(older.indexOf("display_configs"), -1);
    QZCueDocument old;
    ASSERT_TRUE(old.readFromDataOfTypeError(older, QString::fromLatin1(QZCueDocument::kShowFileType), nullptr));
    // The one entry is the manager's own, filled in with the settings from the root.
    EXPECT_EQ(old.userDisplayManager()->configurations().size(), 1);
    // The three settings checked from here on can only come from the root elements, as the
    // configurations are gone from the data.
    EXPECT_EQ(old.currentDisplayConfig()->levelDisplayMode(), QZDisplayConfig::kHexLevels);
    EXPECT_TRUE(old.currentDisplayConfig()->liveModePreview());
    EXPECT_TRUE(old.currentDisplayConfig()->hideUnpatchedChannels());
}

} // namespace
