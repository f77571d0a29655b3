/*
 * Checks the about box twice as a bare component and once as the modal window the launcher opens.
 * The bare tests build the dialog directly and compare its texts per development stage and its
 * bounds at a fixed size. The modal test drives the message loop by hand: it waits for the window,
 * compares a screenshot with the dialog's own bounds, then posts close messages and watches the
 * modal result. The development stage outlives the object that sets it, so tests that depend on it
 * hold an override for their whole scope.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/Common/KvDevelopmentStageHandler.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvBuildVersion.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Windows/About/KvAboutDialog.h"
#include "Source/UserInterface/Windows/AnalysisSettings/KvSettingsDialogTestSupport.h"

namespace
{
using KV::UI::KvAboutDialog;
using KvAboutDialogTest = KV::Test::KvUITest;

// Sets the build's stage for one test and puts the release back.
class KvStageOverride
{
public:
    // The handler is a temporary that is gone after this statement, so the override works only
    // because the stage is kept outside it.
    explicit KvStageOverride(const std::string& stage) { KV::Util::KvDevelopmentStageHandler().updateStageFromString(stage); }
    // Runs on an early return from a failed ASSERT too. It sets Release rather than the stage
    // found before, so an inner override would also end an outer one.
    ~KvStageOverride() { KV::Util::KvDevelopmentStageHandler().updateStageFromString("Release"); }
};

// Expected texts for one stage. The product is compared whole, spaces included; the suffix stands
// between the version number and the bracket with the commit.
struct StageCase
{
    const char* stage;
    const char* product;
    const char* version_suffix;
};

// The version line names the build's version and the commit it was built from.
TEST_F(KvAboutDialogTest, ProductAndVersionTextsFollowTheDevelopmentStage)
{
    const StageCase cases[] = {
        {"Release", "Kelvane ", ""},
        {"RC2", "Kelvane  (RC2)", " rc2"},
        {"Beta", "Kelvane  (Beta)", " beta"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stage);
        // Declared before the dialog and so destroyed after it: the stage holds for the dialog's
        // whole life.
        KvStageOverride stage(c.stage);
        KvAboutDialog about;
        EXPECT_EQ(about.productLabel().getText(), c.product);
        const std::string version = about.versionLabel().getText().toStdString();
        const std::string before_id = "Version " + KV::Test::projectVersion() + c.version_suffix + " (";
        // These two ASSERTs guard the cut below: the text must start with the prefix and end in a
        // bracket that the prefix doesn't contain, so the length left for the commit can't go
        // below zero.
        ASSERT_EQ(version.substr(0, before_id.size()), before_id) << version;
        ASSERT_EQ(version.back(), ')') << version;
        EXPECT_TRUE(
            KV::Test::isTheSourceTreesCommit(version.substr(before_id.size(), version.size() - before_id.size() - 1)));
        // The sign and the dash are kept as the characters they are.
        const juce::String notice = about.noticeLabel().getText();
        EXPECT_TRUE(notice.containsChar(juce::juce_wchar(0x00A9)));
        // In UTF-8 the dash takes three bytes; text decoded byte by byte would not contain this
        // character.
        EXPECT_TRUE(notice.containsChar(juce::juce_wchar(0x2013)));
    }
}

TEST_F(KvAboutDialogTest, LabelsAndLogoSitWhereTheFixedLayoutPutsThem)
{
    KvAboutDialog about;
    // Width 280 less a margin of 10 on both sides gives the labels 260. The centre is 140, and
    // half the logo's side of 163 is 81.5, so its left edge of 58.5 is expected at 59.
    about.setSize(280, 330);
    // The product font's height as the style gives it (14 points); the other
    // two labels use the framework's default font of height 15.
    const int product_height = static_cast<int>(
        InterfaceManager().getInterface<KV::UI::Style::KvIStyle>()->getFont(KV::UI::Style::FontId{8}).getHeight());
    // Each label starts 20 below the one before; a product height of 16 would give 198 + 16 + 20 =
    // 234.
    const int version_y = 198 + product_height + 20;
    EXPECT_EQ(about.productLabel().getBounds(), juce::Rectangle<int>(10, 198, 260, product_height));
    EXPECT_EQ(about.versionLabel().getBounds(), juce::Rectangle<int>(10, version_y, 260, 15));
    EXPECT_EQ(about.noticeLabel().getBounds(), juce::Rectangle<int>(10, version_y + 15 + 20, 260, 15));
    // Side 198 - 25 - 10, centred on 140, 10 above the product label.
    EXPECT_EQ(about.logoBounds(), juce::Rectangle<int>(59, 25, 163, 163));
}

// The box as the Help menu opens it: a modal window that CloseDialog with the
// box's own id (9) ends with result 1; another id leaves it open. A
// screenshot shows logo and texts on the window's background.
TEST_F(KvAboutDialogTest, OpenedThroughTheLauncherItClosesOnlyOnItsOwnCloseDialog)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KvStageOverride release("Release");
    auto& dialogs = *InterfaceManager().getInterface<KV::UI::KvIDialogs>();
    dialogs.showAbout(nullptr);
    auto* modal = juce::ModalComponentManager::getInstance();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return modal->getNumModalComponents() == 1; }));
    auto* window = dynamic_cast<juce::DialogWindow*>(modal->getModalComponent(0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "About Kelvane");
    // Becomes null when the window is deleted, so the end of the test can ask about it without
    // touching the raw pointer.
    juce::Component::SafePointer<juce::DialogWindow> alive(window);
    KV::Test::KvModalResult result;
    modal->attachCallback(window, result.callback());
    auto* about = dynamic_cast<KvAboutDialog*>(window->getContentComponent());
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return window->isShowing(); }));
    const auto origin = about->getScreenPosition();
    // Label bounds are relative to the dialog; adding its screen position turns them into
    // screenshot coordinates.
    const auto product = about->productLabel().getBounds() + origin;
    const juce::Image shot = KV::Test::captureRootWindowWhen([&](const juce::Image& image)
        { return KV::Test::areaHoldsColour(image, product, juce::Colour(216, 216, 82), 40); });
    ASSERT_TRUE(shot.isValid());
    KV::Test::writeArtefact(shot, "about.png");
    EXPECT_TRUE(KV::Test::areaHoldsColour(shot, product, juce::Colour(216, 216, 82), 40)) << "the product name";
    const auto version = about->versionLabel().getBounds() + origin;
    EXPECT_TRUE(KV::Test::areaHoldsColour(shot, version, juce::Colours::white, 110)) << "the version line";
    const auto logo = about->logoBounds() + origin;
    // Every fourth pixel both ways gives 41 x 41 = 1681 samples of the square; those that differ
    // from the background are counted.
    int logo_pixels = 0;
    for (int y = logo.getY(); y < logo.getBottom(); y += 4)
        for (int x = logo.getX(); x < logo.getRight(); x += 4)
            logo_pixels += KV::Test::isNearColour(shot.getPixelAt(x, y), juce::Colour(0xFF1C1C1C), 6) ? 0 : 1;
    EXPECT_GT(logo_pixels, 100) << "the logo covers its square";
    // Lies outside the logo and the labels, whose left margin is 10, so only background can be
    // here.
    KV_EXPECT_PIXEL(shot, origin.x + 5, origin.y + 5, 0xFF1C1C1C);

    KV::Test::postCloseDialog(KV::UI::KvDialogId::DebugSettings);
    // The queue must be empty first, or the window would count as still open merely because the
    // message had not arrived.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return !KV::Messaging::KvMessageHandler::hasPendingMessages(); }));
    EXPECT_NE(alive, nullptr) << "another dialog's id";
    EXPECT_FALSE(result.hasResult());

    KV::Test::postCloseDialog(KV::UI::KvDialogId::About);
    ASSERT_TRUE(result.waitForResult());
    EXPECT_EQ(result.result(), 1);
    // The result can arrive before the window is deleted, so the deletion is waited for
    // separately.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return alive == nullptr; }));
}
} // namespace
