/*
 * Checks the marker dialog's texts, its button layout and the result that each button gives to the
 * dialog window around it. Layout tests build the dialog alone and set its size; the others call
 * launch(), which puts it in a modal window and records the result in m_result. A launched window
 * deletes itself once its modal state ends, so each test that launches one also ends it, by a
 * button click or by exitModalState.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Windows/MarkerDialog/KvMarkerDialog.h"

namespace
{
using KV::UI::KvMarkerDialog;

// The children in the order they were added: the title, then No, No for
// all, Yes and Yes for all.
enum Child
{
    // The values serve as child indexes and as indexes into the expected texts, so they must
    // follow the order in which the dialog adds its children.
    Title = 0,
    No = 1,
    NoForAll = 2,
    Yes = 3,
    YesForAll = 4
};

class KvMarkerDialogTest : public KV::Test::KvUITest
{
protected:
    // Shows a new dialog in a modal dialog window of the given size.
    KvMarkerDialog& launch(int width, int height)
    {
        auto dialog = std::make_unique<KvMarkerDialog>();
        // Taken before the ownership moves on, so the dialog can still be reached afterwards. It
        // is valid until the window is deleted.
        auto& shown = *dialog;
        dialog->setSize(width, height);
        juce::DialogWindow::LaunchOptions options;
        // The window becomes the owner; release() keeps the unique_ptr from deleting the dialog a
        // second time.
        options.content.setOwned(dialog.release());
        options.dialogTitle = "Markers";
        options.useNativeTitleBar = true;
        options.resizable = false;
        m_window = options.create();
        // Sizes the window around its content, so the dialog itself gets exactly the given width
        // and height whatever the frame takes.
        m_window->setContentComponentSize(width, height);
        // A fresh result for each launch, so a test that launches several times never reads the
        // answer of the round before.
        m_result = std::make_unique<KV::Test::KvModalResult>();
        // The last argument makes the window delete itself when dismissed, so nothing here frees
        // it.
        m_window->enterModalState(true, m_result->callback(), true);
        KV::Test::pumpMessageLoopUntil([&shown] { return shown.isShowing(); });
        return shown;
    }

    // Turns null when the window has deleted itself, which is how a test sees that it is gone.
    juce::Component::SafePointer<juce::DialogWindow> m_window;
    std::unique_ptr<KV::Test::KvModalResult> m_result;
};

TEST_F(KvMarkerDialogTest, TitleAndFourButtonsWithTheirTexts)
{
    KvMarkerDialog dialog;
    ASSERT_EQ(dialog.getNumChildComponents(), 5);
    const std::vector<juce::String> texts{"Cue Points Found", "No", "No", "Yes", "Yes for all"};
    EXPECT_EQ(dynamic_cast<juce::Label*>(dialog.getChildComponent(Title))->getText(), texts[Title]);
    for (int child : {No, NoForAll, Yes, YesForAll})
    {
        auto* button = dynamic_cast<juce::TextButton*>(dialog.getChildComponent(child));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getButtonText(), texts[static_cast<std::size_t>(child)]);
    }
}

// Right to left: Yes for all, Yes, No for all, No, 100 x 25 each with
// 20-pixel gaps, 20 pixels from the right and bottom edges; nothing is
// clamped to a narrow dialog.
TEST_F(KvMarkerDialogTest, ButtonsSitInARowFromTheBottomRightCorner)
{
    struct Case
    {
        int width;
        int no, no_for_all, yes, yes_for_all;
    };
    // At width 600 the rightmost button ends at 580 and starts at 480; each further one starts 120
    // to the left, at 360, 240 and 120. At width 400 the same steps give 280, 160, 40 and -80, so
    // the last button lies partly outside the dialog.
    for (const Case c : {Case{600, 120, 240, 360, 480}, Case{480, 0, 120, 240, 360}, Case{400, -80, 40, 160, 280}})
    {
        SCOPED_TRACE(c.width);
        KvMarkerDialog dialog;
        // With a height of 200 the buttons start at y = 200 - 20 - 25 = 155.
        dialog.setSize(c.width, 200);
        const auto label = dialog.getChildComponent(Title)->getBounds();
        EXPECT_EQ(label.getPosition(), juce::Point<int>(25, 25));
        auto* title = dynamic_cast<juce::Label*>(dialog.getChildComponent(Title));
        EXPECT_GE(static_cast<float>(label.getWidth()), title->getFont().getStringWidthFloat(title->getText()))
            << "the title is not cut";
        EXPECT_EQ(dialog.getChildComponent(No)->getBounds(), juce::Rectangle<int>(c.no, 155, 100, 25));
        EXPECT_EQ(dialog.getChildComponent(NoForAll)->getBounds(), juce::Rectangle<int>(c.no_for_all, 155, 100, 25));
        EXPECT_EQ(dialog.getChildComponent(Yes)->getBounds(), juce::Rectangle<int>(c.yes, 155, 100, 25));
        EXPECT_EQ(dialog.getChildComponent(YesForAll)->getBounds(), juce::Rectangle<int>(c.yes_for_all, 155, 100, 25));
    }
}

TEST_F(KvMarkerDialogTest, ALongerTitleWidensTheLabelWithoutWrapping)
{
    KvMarkerDialog dialog;
    auto* title = dynamic_cast<juce::Label*>(dialog.getChildComponent(Title));
    dialog.setSize(600, 200);
    // Kept from before the text change, to compare with the width for the longer text.
    const int width = title->getWidth();
    title->setText(juce::String::fromUTF8("Dans ce fichier broadcast-wave, des points de repère ont été trouvés : "
                                          "faut-il s'en servir pour le découper en plusieurs morceaux ?"),
                   juce::dontSendNotification);
    // The dialog keeps its size, so setSize would not lay it out again; the layout is run by hand
    // to measure the new text.
    dialog.resized();
    // Wider than the whole dialog, so the label is not limited to the space available.
    EXPECT_GT(title->getWidth(), 600);
    EXPECT_GT(title->getWidth(), width);
    // The height of a single line shows that the text did not wrap.
    EXPECT_EQ(title->getHeight(), static_cast<int>(title->getFont().getHeight()));
}

TEST_F(KvMarkerDialogTest, EachButtonEndsTheDialogWindowWithItsAnswer)
{
    struct Case
    {
        Child button;
        int result;
    };
    // Both Yes buttons end with 1 and both No buttons with 2, so the result does not tell a single
    // answer from one for all.
    for (const Case c : {Case{Yes, 1}, Case{YesForAll, 1}, Case{No, 2}, Case{NoForAll, 2}})
    {
        SCOPED_TRACE(c.button);
        auto& dialog = launch(600, 200);
        KV::Test::clickMouse(*dialog.getChildComponent(c.button));
        ASSERT_TRUE(m_result->waitForResult());
        EXPECT_EQ(m_result->result(), c.result);
        // The window is deleted after its result is delivered; waiting for that keeps the next
        // round from launching over the old one.
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_window == nullptr; }));
    }
}

// Outside a dialog window a click reaches no window: another modal dialog
// stays as it is.
TEST_F(KvMarkerDialogTest, AClickWithoutAnEnclosingDialogWindowDoesNothing)
{
    // A modal window is open on purpose: a click that went to whichever dialog is modal, and not
    // to the enclosing one, would end it and fail the test.
    launch(600, 200);
    KvMarkerDialog loose;
    loose.setSize(600, 200);
    juce::Component host;
    host.addAndMakeVisible(loose);
    // The loose dialog is not on screen, so the click is triggered on the button and not made with
    // the mouse.
    dynamic_cast<juce::Button*>(loose.getChildComponent(Yes))->triggerClick();
    // The click is delivered through the message queue, before this.
    bool delivered = false;
    juce::MessageManager::callAsync([&delivered] { delivered = true; });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&delivered] { return delivered; }));
    ASSERT_NE(m_window, nullptr);
    EXPECT_TRUE(m_window->isCurrentlyModal());
    EXPECT_FALSE(m_result->hasResult());
    // Ends the modal state, so the window does not stay open into the next test.
    m_window->exitModalState(0);
    EXPECT_TRUE(m_result->waitForResult());
}

TEST_F(KvMarkerDialogTest, Screenshot)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto& dialog = launch(600, 200);
    // A known colour behind the dialog lets the capture tell painted buttons from empty space.
    m_window->setBackgroundColour(juce::Colour(0xFF1C1C1C));
    const juce::Colour background(0xFF1C1C1C);
    // Each button is painted in its place and differs from the background.
    const auto buttons_painted = [&](const juce::Image& shot) {
        for (int child : {No, NoForAll, Yes, YesForAll})
        {
            const auto centre = dialog.getChildComponent(child)->getBounds().getCentre();
            // Forty pixels left of the centre is 10 pixels inside the edge of a 100-pixel button,
            // away from the middle of its text. For No at x = 120 the centre is 170 and the sample
            // lies at 130.
            if (KV::Test::isNearColour(shot.getPixelAt(centre.x - 40, centre.y), background, 2))
                return false;
        }
        return true;
    };
    juce::Image shot;
    // The capture is repeated until the buttons are painted, and the last one is kept for the file
    // and the pixel check. The point (300, 100) lies between the title at the top and the button
    // row at y = 155.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] {
        shot = KV::Test::captureRootWindow().getClippedImage(dialog.getScreenBounds());
        return buttons_painted(shot) && KV::Test::isNearColour(shot.getPixelAt(300, 100), background);
    }, std::chrono::seconds(30))) << "the buttons show over the host's background";
    EXPECT_TRUE(KV::Test::writeArtefact(shot, "marker_dialog.png").existsAsFile());
    // The host's background shows through where nothing is drawn.
    KV_EXPECT_PIXEL(shot, 300, 100, 0xFF1C1C1C);
    m_window->exitModalState(0);
    EXPECT_TRUE(m_result->waitForResult());
}
} // namespace
