#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Controls/KvRadioControl.h"
#include "UserInterface/Windows/Export/KvExportDialogAnalogPreview.h"
#include "UserInterface/Windows/Export/KvExportDialogIssues.h"
#include "UserInterface/Windows/Export/KvExportDialogLatheMaster.h"
#include "Source/UserInterface/Windows/Export/KvExportTestSupport.h"

namespace
{
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

class KvExportScreenshotTest : public KV::Test::KvExportTest
{
protected:
    static juce::Colour styleColour(int id)
    {
        return InterfaceManager().getInterface<KV::UI::Style::KvIStyle>()->getColour(KV::UI::Style::ColourId{id});
    }
    static float styleDimension(int id)
    {
        return InterfaceManager().getInterface<KV::UI::Style::KvIStyle>()->getDimension(KV::UI::Style::DimensionId{id});
    }

    // The window on screen once it shows what the check looks for (by
    // default: its background, so it is painted), written as an artefact.
    juce::Image shot(const juce::String& name, juce::Component& window,
                     const std::function<bool(const juce::Image&)>& shows = nullptr)
    {
        // Without a window manager a grown window's new area is not always
        // exposed again; a window manager would ask for it.
        window.repaint();
        const auto screen = KV::Test::captureRootWindowWhen(
            [&](const juce::Image& image)
            {
                return shows != nullptr ? shows(image)
                                        : KV::Test::areaHoldsColour(image, window.getScreenBounds().reduced(4),
                                                                    styleColour(6), 2);
            });
        EXPECT_TRUE(screen.isValid());
        const auto bounds = window.getScreenBounds();
        EXPECT_TRUE(screen.getBounds().contains(bounds));
        KV::Test::writeArtefact(screen.getClippedImage(bounds), name);
        return screen;
    }

    // Every child below the page lies inside the window and above the buttons
    // (nothing cut off, nothing under Export or Back).
    void expectInside(KV::UI::KvExportPanel& page)
    {
        const auto window = m_window->getScreenBounds();
        const int buttons_top = page.exportButton().getScreenBounds().getY();
        for (auto* child : page.getChildren())
        {
            const auto area = child->getScreenBounds();
            EXPECT_TRUE(window.contains(area)) << child->getName();
            if (auto* group = dynamic_cast<KV::UI::KvControlGroup*>(child))
            {
                // The buttons keep a row gap from the last row.
                EXPECT_LE(area.getBottom() + static_cast<int>(styleDimension(6)), buttons_top) << child->getName();
                for (int i = 0; i < group->getNumControls(); ++i)
                    EXPECT_TRUE(area.contains(group->getControl(i)->getScreenBounds())) << i;
            }
        }
    }

    // The pixels of the component's area that are not the background.
    int drawnPixels(const juce::Image& screen, const juce::Component& text)
    {
        const auto area = text.getScreenBounds();
        int drawn = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                drawn += KV::Test::isNearColour(screen.getPixelAt(x, y), styleColour(6), 24) ? 0 : 1;
        return drawn;
    }

    // Whether the background shows at the empty spot and text in the label.
    std::function<bool(const juce::Image&)> backgroundAndText(juce::Component& empty_spot_owner,
                                                              juce::Point<int> empty_spot, juce::Component& text)
    {
        return [this, &empty_spot_owner, empty_spot, &text](const juce::Image& screen)
        {
            const auto spot = empty_spot_owner.localPointToGlobal(empty_spot);
            return KV::Test::isNearColour(screen.getPixelAt(spot.x, spot.y), styleColour(6)) &&
                   drawnPixels(screen, text) > 20;
        };
    }

    // The background shows where nothing is drawn, and text where a label is.
    void expectBackgroundAndText(const juce::Image& screen, juce::Component& empty_spot_owner,
                                 juce::Point<int> empty_spot, juce::Component& text)
    {
        const auto spot = empty_spot_owner.localPointToGlobal(empty_spot);
        KV_EXPECT_PIXEL(screen, spot.x, spot.y, styleColour(6).getARGB());
        EXPECT_GT(drawnPixels(screen, text), 20) << "nothing drawn in " << text.getScreenBounds().toString();
    }
};

// The choice, the lathe master page with and without the include-issues
// switch, the preview and issue pages, and the completion message, as a
// user sees them.
TEST_F(KvExportScreenshotTest, ChoicePagesAndCompletionMessage)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    setTitle("Album");
    makeSides({{"A", {{"Intro", 100}}}});
    auto& d = openDialog();

    auto screen = shot("export-selection.png", *m_window, backgroundAndText(d, {10, 290}, d.latheMasterLabel()));
    expectBackgroundAndText(screen, d, {10, 290}, d.latheMasterLabel());
    EXPECT_TRUE(m_window->getScreenBounds().contains(d.cancelButton().getScreenBounds()));

    auto* lathe = next<KV::UI::KvExportDialogLatheMaster>(d.latheMasterButton());
    ASSERT_NE(lathe, nullptr);
    lathe->settings().m_export_path.set(m_export_root, ChangeOptions::None, ChangeSource::Setter);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return lathe->audioFormatGroup().getNumControls() == 3; }));
    screen = shot("export-lathe-master-wav.png", *m_window,
                  backgroundAndText(*lathe, {10, lathe->getHeight() - 60}, lathe->exportButton()));
    expectInside(*lathe);
    expectBackgroundAndText(screen, *lathe, {10, lathe->getHeight() - 60}, lathe->exportButton());

    using FormatControl = KV::UI::KvRadioControl<decltype(lathe->settings().m_export_audio_format)>;
    KV::Test::clickMouse(*dynamic_cast<FormatControl*>(lathe->audioFormatGroup().getControl(0))->button(2));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return lathe->audioFormatGroup().getNumControls() == 2; }));
    screen = shot("export-lathe-master-flac.png", *m_window);
    expectInside(*lathe);
    ASSERT_TRUE(back(*lathe));

    auto* preview = next<KV::UI::KvExportDialogAnalogPreview>(d.previewButton());
    ASSERT_NE(preview, nullptr);
    screen = shot("export-preview.png", *m_window);
    expectInside(*preview);
    ASSERT_TRUE(back(*preview));

    auto* issues = next<KV::UI::KvExportDialogIssues>(d.issuesButton());
    ASSERT_NE(issues, nullptr);
    issues->settings().m_export_path.set(m_export_root, ChangeOptions::None, ChangeSource::Setter);
    screen = shot("export-issues.png", *m_window);
    expectInside(*issues);

    // The application's own message box this time.
    KV::UI::KvIUserInteraction::setUserInteraction(nullptr);
    ASSERT_TRUE(KV::Test::pressButton(*issues, "Export"));
    ASSERT_TRUE(windowGone());
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return (alert = KV::Test::findAlertWindow()) != nullptr; }));
    juce::Component::SafePointer<juce::AlertWindow> alive(alert);
    screen = shot("export-finished.png", *alert,
                  [&](const juce::Image& image)
                  {
                      return KV::Test::areaHoldsColour(image, alert->getScreenBounds().reduced(4),
                                                       alert->findColour(juce::AlertWindow::backgroundColourId), 2);
                  });
    EXPECT_EQ(alert->getName(), "Export Finished");
    EXPECT_EQ(KV::Test::alertMessage(*alert),
              "Your files have successfully been exported to:\n" + exportFolders()[0].getFullPathName());
    ASSERT_TRUE(KV::Test::pressButton(*alert, "Ok"));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return alive == nullptr; }));
}
} // namespace
