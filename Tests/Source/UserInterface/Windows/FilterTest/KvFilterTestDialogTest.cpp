#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "Components/AudioDevice/KvIAudioDeviceHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Controls/KvRotaryRow.h"
#include "UserInterface/Windows/FilterTest/KvFilterTestDialog.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Windows/EffectsDialog/KvEffectsTestSupport.h"

namespace
{
using KV::Data::KvEffectId;
using KV::UI::KvFilterTestDialog;
using KvFilterTestDialogTest = KV::Test::KvUITest;

KV::Audio::KvIAudioDeviceHandler& device()
{
    return *InterfaceManager().getInterface<KV::Audio::KvIAudioDeviceHandler>();
}

// The dialog on screen in a window of its own.
struct ShownTestDialog
{
    ShownTestDialog()
    {
        dialog = std::make_unique<KvFilterTestDialog>();
        dialog->resized();
        window = std::make_unique<KV::Test::KvTestWindow>(*dialog, dialog->getWidth(), dialog->getHeight());
    }
    ~ShownTestDialog()
    {
        window.reset();
        dialog.reset();
    }

    void clickHeader(KvEffectId id)
    {
        auto* group = dialog->effectGroup(id);
        KV::Test::clickMouse(group->switchControl()->switchButton());
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return dialog->effectGroup(id) != group; }));
    }

    std::unique_ptr<KvFilterTestDialog> dialog;
    std::unique_ptr<KV::Test::KvTestWindow> window;
};

// Opening: the generator sets the device to 48 kHz, every effect is off,
// the curve flat, the RIAA groups hold only their switch; closing restores
// the device's rate. Opened and closed repeatedly on the Null device.
TEST_F(KvFilterTestDialogTest, OpensOnTheNullDeviceAndRestoresTheDeviceRate)
{
    ASSERT_TRUE(device().setDeviceSampleRate(44100.0, false));
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        {
            ShownTestDialog shown;
            auto& d = *shown.dialog;
            EXPECT_EQ(device().getDeviceSampleRate(), 48000.0);
            EXPECT_EQ(d.sampleRate(), 48000.0);
            EXPECT_EQ(d.frequencies().size(), 1424);
            EXPECT_EQ(d.frequencies().getLast(), 24000.0);
            const std::pair<KvEffectId, int> counts[] = {
                {KvEffectId::DCBlocker, 2}, {KvEffectId::RIAAPre, 0},   {KvEffectId::RIAAPost, 0},
                {KvEffectId::HighPass, 2},  {KvEffectId::LowPass, 2},   {KvEffectId::LowShelf, 3},
                {KvEffectId::HighShelf, 3}, {KvEffectId::Elliptic, 2}};
            for (const auto& [id, n] : counts)
            {
                auto* group = d.effectGroup(id);
                ASSERT_NE(group, nullptr);
                EXPECT_EQ(group->getNumControls(), n);
                for (int i = 0; i < n; ++i)
                    EXPECT_FALSE(group->getControl(i)->isEnabled());
                EXPECT_TRUE(d.getLocalBounds().contains(group->getBounds()));
            }
            for (double m : d.filterGraph().getFilterMagnitudes())
                ASSERT_EQ(m, 0.0);
            EXPECT_TRUE(d.filterGraph().getEllipticMagnitudes().isEmpty());
            // Four columns of 180: graph across the last two, beside the generator.
            EXPECT_EQ(d.filterGraph().getRight(), d.effectGroup(KvEffectId::LowPass)->getRight());
            EXPECT_EQ(d.filterGraph().getX(), d.effectGroup(KvEffectId::HighPass)->getX());
            EXPECT_GT(d.filterGraph().getX(), d.generatorGroup().getRight());
            EXPECT_LT(d.filterGraph().getBottom(), d.effectGroup(KvEffectId::HighPass)->getY());
        }
        EXPECT_EQ(device().getDeviceSampleRate(), 44100.0);
    }
}

// RIAA pre- and post-emphasis as the graph gets them: each matches the DSP
// reference table at 48 kHz, together they are flat.
TEST_F(KvFilterTestDialogTest, RiaaCurvesMatchTheReferenceAndCancel)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    ShownTestDialog shown;
    auto& d = *shown.dialog;
    const auto& f = d.frequencies();
    // Playback (post) response at 48 kHz in dB, normalised to 1 kHz.
    const std::pair<double, double> reference[] = {{20.0, 19.19}, {1000.0, 0.0}, {20000.0, -19.78}};
    shown.clickHeader(KvEffectId::RIAAPost);
    for (const auto& [hz, db] : reference)
        EXPECT_NEAR(d.filterGraph().getFilterMagnitudes()[KV::Test::nearestIndex(f, hz)], db, 0.02) << hz;
    shown.clickHeader(KvEffectId::RIAAPre);
    for (double m : d.filterGraph().getFilterMagnitudes())
        ASSERT_NEAR(m, 0.0, 0.1);
    shown.clickHeader(KvEffectId::RIAAPost);
    for (const auto& [hz, db] : reference)
        EXPECT_NEAR(d.filterGraph().getFilterMagnitudes()[KV::Test::nearestIndex(f, hz)], -db, 0.02) << hz;
    // The generator's chain is made from the same container: the gain (on by
    // default, never drawn) and the pre-emphasis, a test-only record.
    EXPECT_EQ(d.effects().createAudioProcessors().size(), 2u);
    EXPECT_TRUE(d.effects().getEffectBase(KvEffectId::RIAAPre)->EffectEnabled.get());
}

// A committed rate reaches device, graph and frequency list; closing gives
// the device its previous rate back.
TEST_F(KvFilterTestDialogTest, TypedSampleRateIsAppliedToDeviceAndGraph)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    ASSERT_TRUE(device().setDeviceSampleRate(44100.0, false));
    {
        ShownTestDialog shown;
        auto& d = *shown.dialog;
        auto& row = *dynamic_cast<KV::UI::KvRotaryRow*>(d.generatorGroup().getControl(1));
        KV::Test::clickMouse(row.valueLabel());
        auto* editor = row.valueLabel().getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        for (auto c : juce::String("96000"))
            KV::Test::pressKey(*editor, juce::KeyPress(static_cast<int>(c), {}, c));
        KV::Test::pressKey(*editor, juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return d.sampleRate() == 96000.0; }));
        EXPECT_EQ(device().getDeviceSampleRate(), 96000.0);
        EXPECT_EQ(d.frequencies().size(), 1545);
        EXPECT_EQ(d.filterGraph().getFrequencyGrid().getLast(), 48000.0f);
        EXPECT_EQ(d.filterGraph().getFilterFrequencies().size(), 1545);
    }
    EXPECT_EQ(device().getDeviceSampleRate(), 44100.0);
}

TEST_F(KvFilterTestDialogTest, ScreenshotWithRiaaPostOn)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Test::KvStyleProbe style;
    ShownTestDialog shown;
    auto& d = *shown.dialog;
    shown.clickHeader(KvEffectId::RIAAPost);
    auto& graph = d.filterGraph();
    const auto curveShownAt = [&](const juce::Image& screen, double hz)
    {
        const auto origin = graph.getScreenPosition();
        const double db = graph.getFilterMagnitudes()[KV::Test::nearestIndex(d.frequencies(), hz)];
        return KV::Test::curveAt(screen, origin.x + graph.curveX(hz), origin.y + graph.curveY(db), style.colour(31),
                                 style);
    };
    const std::array<double, 3> probes{100.0, 1000.0, 10000.0};
    // The new curve is painted on a later turn of the loop.
    const auto screen = KV::Test::captureRootWindowWhen(
        [&](const juce::Image& shot)
        { return std::all_of(probes.begin(), probes.end(), [&](double hz) { return curveShownAt(shot, hz); }); });
    ASSERT_TRUE(screen.isValid());
    const auto bounds = shown.window->getScreenBounds();
    ASSERT_TRUE(screen.getBounds().contains(bounds));
    KV::Test::writeArtefact(screen.getClippedImage(bounds), "filter-test-dialog-riaa-post.png");
    for (double hz : probes)
    {
        EXPECT_TRUE(curveShownAt(screen, hz))
            << hz;
    }
}
} // namespace
