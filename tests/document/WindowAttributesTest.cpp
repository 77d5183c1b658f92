/*
 * Checks how window frames, zoom, toolbar state and live scenes pass between a running window, the
 * user preferences and the XML of a show. Most tests build an attributes object over a fake owner,
 * give it parsed XML, a fake window or neither, and then compare the element it writes. Values
 * read from XML stand in when there is no window, and some also come from or go to the
 * preferences. Those preferences, the screen source and the beside-another-console flag are shared
 * by the whole process, so a test that plants one of them puts it back before it ends.
 */
#include "common/XMLChildNames.h"
#include "FakeWindowAttributesOwner.h"

#include "document/MainScreenFrames.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZLiveScene.h"
#include "document/QZLiveScenes.h"
#include "foundation/QZBesideAnotherConsole.h"
#include "platform/CTUserDefaults.h"

#include <gtest/gtest.h>

using namespace tessaline;
using tessaline::test::childNames;

namespace {

CTXMLObject::Ptr parse(const char *text)
{
    return CTXMLObject::rootWithString(QString::fromUtf8(text));
}

// Zoom 1.5 and split position 321 differ from the 1 and -1 that a new show writes, so finding them
// in an element proves that they came from the window.
struct FakeWindow : QZDocumentWindowState
{
    QRectF mainWindowFrame() const override { return QRectF(10, 20, 800, 600); }
    double positionForMainSplitViewDivider() const override { return 321; }
    bool hidingLiveControls() const override { return true; }
    double displayZoom() const override { return 1.5; }
    QVariantMap toolbarConfigurationDictionary() const override { return {{QStringLiteral("a"), 1}}; }
    bool toolbarIsVisible() const override { return false; }
    // Bits 3 and 9 make 8 + 512 = 520, the same flags that the partial element below carries as
    // text.
    qint64 windowFlags() const override { return (1 << 3) | (1 << 9); }
};

} // namespace

TEST(MainScreenFrames, ConstrainFitAndFlip)
{
    const QRectF v(0, 0, 1920, 1080);
    // The right edge would lie at 1900 + 400 = 2300, which is 380 past the screen, so x goes back
    // to 1520. Constraining moves a frame and leaves its size alone.
    EXPECT_EQ(constrainFrameToScreen(QRectF(1900, 100, 400, 300), v), QRectF(1520, 100, 400, 300));
    EXPECT_EQ(constrainFrameToScreen(QRectF(100, -50, 400, 300), v), QRectF(100, 0, 400, 300));
    // Fitting also cuts the size. Once the frame is as large as the screen, only the origin 0, 0
    // keeps it inside.
    EXPECT_EQ(fitFrameToScreen(QRectF(200, 300, 3000, 2000), v), QRectF(0, 0, 1920, 1080));
    const QRectF frame(30, 40, 500, 200);
    // The gap on one side becomes the gap on the other: 1080 - 40 - 200 = 840. Flipping twice must
    // therefore give the first frame back.
    EXPECT_EQ(flipFrameYInScreen(frame, v), QRectF(30, 840, 500, 200));
    EXPECT_EQ(flipFrameYInScreen(flipFrameYInScreen(frame, v), v), frame);

    // Headless: no main screen, the zero rectangle; the windows install theirs.
    EXPECT_EQ(mainScreenVisibleFrame(), QRectF());
    // The lambda holds its own copy of the rectangle. The empty source set at the end returns
    // later tests to the headless state.
    setMainScreenVisibleFrameSource([v] { return v; });
    EXPECT_EQ(fitFrameToMainScreen(QRectF(0, 0, 3000, 2000)), v);
    setMainScreenVisibleFrameSource({});
}

TEST(QZCueDocWindowAttributes, NewShowWritesTheDefaults)
{
    FakeWindowAttributesOwner owner;
    QZCueDocWindowAttributes attributes(&owner);
    // Nothing has been read yet, so these are the values the object starts with.
    EXPECT_EQ(attributes.effectsWindowLocation(), QPointF(-111, -111));
    EXPECT_EQ(attributes.cueSheetFrame(), QRectF(-111, -111, 100, 200));
    const auto element = attributes.xmlobjectWithCueDocument();
    // The lists are compared in order, so moving a child in the writer fails here as much as
    // dropping one. The effects window and the cue sheet frame are not written while they hold
    // their starting values.
    EXPECT_EQ(childNames(*element),
              (QStringList{"wsplit_position", "wframe_x", "wframe_y", "wframe_w", "wframe_h", "dzoom", "toolbar_dict",
                           "qsheetcolwidth_when", "qsheetcolwidth_what", "tksheetwindow_lc", "window_flags",
                           "toolbar_visible", "live_scenes"}));
    // Numbers are compared as text with six decimals, so a change of number format fails too.
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("wsplit_position")), QStringLiteral("-1.000000"));
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("qsheetcolwidth_when")), QStringLiteral("227.000000"));
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("qsheetcolwidth_what")), QStringLiteral("268.000000"));
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("dzoom")), QStringLiteral("1.000000"));
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("toolbar_visible")), QStringLiteral("y"));
    // The element is written even when there are no scenes.
    EXPECT_EQ(element->oneChildWithIdent(QStringLiteral("live_scenes"))->numberOfChildren(), 0);
}

TEST(QZCueDocWindowAttributes, ReadsPartialElementsAndWritesThemBack)
{
    // The height is left out on purpose, and so are the effects window's y and size, to show what
    // each reader does with an incomplete group.
    const auto root = parse("<qzcues>\n<window_attributes>\n<wframe_x>5</wframe_x>\n<wframe_y>6</wframe_y>\n"
                            "<wframe_w>700</wframe_w>\n<effectswindow_x>40</effectswindow_x>\n"
                            "<toolbar_dict>not base64!</toolbar_dict>\n<toolbar_visible>n</toolbar_visible>\n"
                            "<window_flags>520</window_flags>\n<live_scenes_mode>y</live_scenes_mode>\n"
                            "<live_scenes>\n<scene>\n<label>A</label>\n<q>1</q>\n</scene>\n</live_scenes>\n"
                            "</window_attributes>\n</qzcues>\n");
    ASSERT_TRUE(root);
    FakeWindowAttributesOwner owner;
    QZCueDocWindowAttributes attributes(&owner);
    attributes.setupWithXMLObject(*root);
    EXPECT_EQ(attributes.mainWindowFrame(), QRectF()); // three of four: not taken
    // One coordinate is enough here, unlike the frame above: the missing y becomes 0 and not the
    // starting -111.
    EXPECT_EQ(attributes.effectsWindowLocation(), QPointF(40, 0));
    EXPECT_EQ(attributes.effectsWindowSize(), QSizeF(-111, -111));
    // Text that gives no dictionary leaves the value unset, but the raw text is kept for writing.
    EXPECT_FALSE(attributes.toolbarConfigurationDictionary().has_value());
    EXPECT_EQ(attributes.toolbarVisible(), -1);
    EXPECT_TRUE(attributes.showTracksheetOnLoad());
    EXPECT_TRUE(attributes.showCuesheetOnLoad());
    EXPECT_FALSE(attributes.showEffectsWindowOnLoad());
    EXPECT_TRUE(attributes.liveWindowSceneMode());
    EXPECT_EQ(attributes.scenes().count(), 1);

    // No window: what was read goes back (toolbar text as it was, the flags).
    CTUserDefaults::standardUserDefaults().setFloatForKey(250, QStringLiteral("wsplit_position"));
    const auto element = attributes.xmlobjectWithCueDocument();
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("toolbar_dict")), QStringLiteral("not base64!"));
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("window_flags")), QStringLiteral("520"));
    // Scene mode carries the preference's split position; no stored visibility means shown.
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("wsplit_position")), QStringLiteral("250.000000"));
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("toolbar_visible")), QStringLiteral("n"));
    // The y that was missing on reading is now written out as 0.
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("effectswindow_y")), QStringLiteral("0.000000"));
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("wsplit_position"));
}

TEST(QZCueDocWindowAttributes, WindowValuesAreTakenAtWritingAndReadBack)
{
    FakeWindow window;
    FakeWindowAttributesOwner owner;
    // The window is declared before the owner that points to it, so it is destroyed after the
    // owner.
    owner.window = &window;
    QZCueDocWindowAttributes attributes(&owner);
    const auto element = attributes.xmlobjectWithCueDocument();
    // Writing the element has a side effect: the window's frame is stored in the preferences as
    // well.
    EXPECT_EQ(CTUserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("wframe_w")), 800.0);
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("hide_live_controls")), QStringLiteral("y"));

    // The reader looks for the attributes below the root it is given, so the element is hung under
    // a new one first.
    auto root = CTXMLObject::objectWithIdent(QStringLiteral("qzcues"));
    root->adoptChild(element);
    // This owner has no window, so the frame, zoom and flags checked below can only come from the
    // XML.
    FakeWindowAttributesOwner reader;
    QZCueDocWindowAttributes read(&reader);
    read.setupWithXMLObject(*root);
    EXPECT_EQ(read.mainWindowFrame(), QRectF(10, 20, 800, 600));
    EXPECT_EQ(read.storedSplitPosition(), 321.0);
    EXPECT_EQ(read.displayZoom(), 1.5);
    EXPECT_TRUE(read.liveControlsHidden());
    EXPECT_EQ(read.toolbarConfigurationDictionary().value_or(QVariantMap()).value(QStringLiteral("a")).toInt(), 1);
    EXPECT_EQ(read.toolbarVisible(), -1);
    EXPECT_EQ(read.windowFlags(), window.windowFlags());
    // Written again without a window: the same element.
    EXPECT_EQ(read.xmlobjectWithCueDocument()->xmlString(), element->xmlString());
}

// A console beside another on the same preferences keeps its frames in its
// shows: the stored frame and split position stay the other console's.
TEST(QZCueDocWindowAttributes, BesideAnotherConsoleTheFrameGoesIntoTheShowOnly)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    // The planted 640 and 99 differ from the window's 800 and 321, so an overwritten preference
    // would show.
    defaults.setDoubleForKey(640, QStringLiteral("wframe_w"));
    defaults.setFloatForKey(99, QStringLiteral("wsplit_position"));
    FakeWindow window;
    FakeWindowAttributesOwner owner;
    owner.window = &window;
    QZCueDocWindowAttributes attributes(&owner);
    // The flag covers just the write and the store call. Left on, it would keep later tests from
    // storing their frames.
    QZBesideAnotherConsole::set(true);
    const auto element = attributes.xmlobjectWithCueDocument();
    // While the flag is set this call must leave the stored 99 alone.
    QZCueDocWindowAttributes::storePreferredSplitPosition(123);
    QZBesideAnotherConsole::set(false);
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("wframe_w")), QStringLiteral("800.000000"));
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("wframe_w")), 640.0);
    EXPECT_EQ(defaults.floatForKey(QStringLiteral("wsplit_position")), 99.0f);
    defaults.removeObjectForKey(QStringLiteral("wframe_w"));
    defaults.removeObjectForKey(QStringLiteral("wsplit_position"));
}

TEST(QZCueDocWindowAttributes, OlderFormUnderTheRoot)
{
    // There is no window_attributes element here: the values lie directly under the root and must
    // still be found. The height of 4.5 shows that fractions survive.
    const auto root = parse("<qzcues>\n<wframe_x>1</wframe_x>\n<wframe_y>2</wframe_y>\n<wframe_w>3</wframe_w>\n"
                            "<wframe_h>4.5</wframe_h>\n<dzoom>0.75</dzoom>\n</qzcues>\n");
    FakeWindowAttributesOwner owner;
    QZCueDocWindowAttributes attributes(&owner);
    attributes.setupWithXMLObject(*root);
    EXPECT_EQ(attributes.mainWindowFrame(), QRectF(1, 2, 3, 4.5));
    EXPECT_EQ(attributes.displayZoom(), 0.75);
    // A width that the show does not mention keeps its starting value.
    EXPECT_EQ(attributes.cuesheetWhenColumnWidth(), 227.0);
}
