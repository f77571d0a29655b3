#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <memory>

#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Controls/KvRotaryRow.h"
#include "UserInterface/Controls/KvSwitchControl.h"
#include "UserInterface/Windows/EffectsDialog/KvEffectsDialog.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Windows/EffectsDialog/KvEffectsTestSupport.h"

namespace
{
using KV::Data::ItemId;
using KV::Data::KvEffectId;
using KV::UI::KvEffectsDialog;
using KV::UI::KvSwitchableControlGroup;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using KvEffectsDialogTest = KV::Test::KvUITest;

constexpr auto dialog_action = KV::Data::KvNotificationAction::EffectsDialog_General;

// The side's effects and the tests' own opener: a working copy in a modal
// juce::DialogWindow that deletes the dialog; the copy is stored back only
// on result 1.
struct Opener
{
    Opener()
    {
        EXPECT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100));
        stored = std::make_shared<KV::Data::KvAudioEffectsContainer>();
    }
    ~Opener()
    {
        if (window != nullptr)
            delete window.getComponent();
    }

    void open()
    {
        copy = stored->clone();
        auto* content = new KvEffectsDialog("Side A", copy);
        dialog = content;
        content->resized();
        juce::DialogWindow::LaunchOptions options;
        options.content.setOwned(content);
        options.dialogTitle = "Effect Settings";
        // As the real opener: the dialog paints no background of its own.
        options.dialogBackgroundColour =
            InterfaceManager().getInterface<KV::UI::Style::KvIStyle>()->getColour(KV::UI::Style::ColourId{6});
        options.useNativeTitleBar = true;
        options.resizable = false;
        options.escapeKeyTriggersCloseButton = true;
        window = options.launchAsync();
        window->setTopLeftPosition(20, 20);
        juce::ModalComponentManager::getInstance()->attachCallback(
            window, juce::ModalCallbackFunction::create(
                        [this](int result)
                        {
                            results.add(result);
                            if (result == 1)
                                stored = copy;
                        }));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return window->isShowing() && window->getPeer(); }));
        ASSERT_TRUE(KV::Test::focusWindow(*window));
    }

    bool waitClosed()
    {
        return KV::Test::pumpMessageLoopUntil([this] { return window == nullptr && dialog == nullptr; });
    }

    std::shared_ptr<KV::Data::KvAudioEffectsContainer> stored;
    std::shared_ptr<KV::Data::KvAudioEffectsContainer> copy;
    juce::Component::SafePointer<juce::DialogWindow> window;
    juce::Component::SafePointer<KvEffectsDialog> dialog;
    juce::Array<int> results;
};

KV::UI::KvRotaryRow& knobRow(KvSwitchableControlGroup* group, int index)
{
    return *dynamic_cast<KV::UI::KvRotaryRow*>(group->getControl(index));
}

std::vector<KvSwitchableControlGroup*> groupsOf(const KvEffectsDialog& d)
{
    return {d.highPassGroup(), d.lowPassGroup(), d.lowShelfGroup(), d.highShelfGroup(), d.ellipticGroup()};
}

// The defaults: every effect off, every knob and Show Curve disabled, the
// main curve flat at 0 dB, no second curve; groups and buttons laid out in
// two columns inside the dialog.
TEST_F(KvEffectsDialogTest, AllEffectsOffShowsAFlatCurveAndDisabledControls)
{
    Opener opener;
    opener.open();
    auto& d = *opener.dialog;
    const juce::StringArray titles{"High Pass", "Low Pass", "Low Shelf", "High Shelf", "Elliptic"};
    const int counts[] = {2, 2, 3, 3, 2};
    int g = 0;
    for (auto* group : groupsOf(d))
    {
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->getNumControls(), counts[g]) << g;
        for (int i = 0; i < group->getNumControls(); ++i)
            EXPECT_FALSE(group->getControl(i)->isEnabled()) << g << "/" << i;
        EXPECT_TRUE(group->switchControl()->isEnabled());
        EXPECT_TRUE(d.getLocalBounds().contains(group->getBounds())) << g;
        ++g;
    }
    juce::ignoreUnused(titles);
    EXPECT_EQ(d.frequencies().size(), 1415);
    for (double m : d.filterGraph().getFilterMagnitudes())
        ASSERT_EQ(m, 0.0);
    EXPECT_TRUE(d.filterGraph().getEllipticMagnitudes().isEmpty());

    // Units and decimals as shown.
    EXPECT_EQ(knobRow(d.highPassGroup(), 0).valueLabel().getText(), "100");
    EXPECT_EQ(knobRow(d.highPassGroup(), 0).unitLabel().getText(), "Hz");
    EXPECT_EQ(knobRow(d.highPassGroup(), 1).valueLabel().getText(), "12");
    EXPECT_EQ(knobRow(d.highPassGroup(), 1).unitLabel().getText(), "dB/oct");
    EXPECT_EQ(knobRow(d.lowShelfGroup(), 1).valueLabel().getText(), "0.5");
    EXPECT_EQ(knobRow(d.lowShelfGroup(), 1).unitLabel().getText(), "");
    EXPECT_EQ(knobRow(d.lowShelfGroup(), 2).valueLabel().getText(), "-6.0");
    EXPECT_EQ(knobRow(d.lowShelfGroup(), 2).unitLabel().getText(), "dB");

    // Left column high pass, low shelf, elliptic; right column low pass, high
    // shelf, then Cancel and Ok side by side.
    EXPECT_EQ(d.lowShelfGroup()->getX(), d.highPassGroup()->getX());
    EXPECT_EQ(d.ellipticGroup()->getX(), d.highPassGroup()->getX());
    EXPECT_GT(d.lowPassGroup()->getX(), d.highPassGroup()->getRight());
    EXPECT_EQ(d.lowPassGroup()->getY(), d.highPassGroup()->getY());
    EXPECT_GT(d.highShelfGroup()->getY(), d.lowPassGroup()->getBottom());
    EXPECT_LT(d.cancelButton().getRight(), d.okButton().getX());
    EXPECT_EQ(d.cancelButton().getY(), d.okButton().getY());
    EXPECT_GT(d.cancelButton().getY(), d.highShelfGroup()->getBottom());
    EXPECT_TRUE(d.getLocalBounds().contains(d.okButton().getBounds()));
    EXPECT_GT(d.filterGraph().getY(), d.titleLabel().getBottom() - 1);

    ASSERT_TRUE(KV::Test::pressButton(d, "Cancel"));
    ASSERT_TRUE(opener.waitClosed());
    EXPECT_EQ(opener.results, juce::Array<int>{2});
}

// A header switch click changes nothing at once; the posted rebuild enables
// the group's knobs and puts the effect into the curve. The opener keeps the
// side's effects on Cancel and Escape and stores the copy on Ok.
TEST_F(KvEffectsDialogTest, HeaderSwitchEnablesAfterThePostedRebuildAndOnlyOkStores)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    Opener opener;
    const auto original = opener.stored;
    for (const char* ending : {"Cancel", "Escape", "Ok"})
    {
        SCOPED_TRACE(ending);
        opener.open();
        auto& d = *opener.dialog;
        const auto grid = d.frequencies();
        const int at_20 = KV::Test::nearestIndex(grid, 20.0);
        auto* old_group = d.highPassGroup();
        KV::Test::KvNotificationRecorder recorder;
        KV::Test::clickMouse(old_group->switchControl()->switchButton());
        EXPECT_TRUE(opener.copy->getEffectBase(KvEffectId::HighPass)->EffectEnabled.get());
        EXPECT_EQ(recorder.count(ItemId::EffectEnabled), 1);
        ASSERT_FALSE(recorder.m_entries.empty());
        EXPECT_EQ(recorder.m_entries.back().action, dialog_action);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return d.highPassGroup() != old_group; }));
        EXPECT_TRUE(knobRow(d.highPassGroup(), 0).isEnabled());
        EXPECT_FALSE(knobRow(d.lowPassGroup(), 0).isEnabled());
        // High pass 100 Hz 12 dB/oct: far down at 20 Hz, flat at 1 kHz.
        EXPECT_LT(d.filterGraph().getFilterMagnitudes()[at_20], -20.0);
        EXPECT_NEAR(d.filterGraph().getFilterMagnitudes()[KV::Test::nearestIndex(grid, 1000.0)], 0.0, 0.1);

        if (juce::String(ending) == "Escape")
            KV::Test::pressKey(d, juce::KeyPress(juce::KeyPress::escapeKey));
        else
            ASSERT_TRUE(KV::Test::pressButton(d, ending));
        ASSERT_TRUE(opener.waitClosed());
    }
    EXPECT_EQ(opener.results, (juce::Array<int>{2, 0, 1}));
    EXPECT_FALSE(original->getEffectBase(KvEffectId::HighPass)->EffectEnabled.get());
    EXPECT_NE(opener.stored, original);
    EXPECT_TRUE(opener.stored->getEffectBase(KvEffectId::HighPass)->EffectEnabled.get());
}

// A drag updates the graph at every step, without a rebuild; the release
// commits once (action of the dialog) and the rebuild follows.
TEST_F(KvEffectsDialogTest, AKnobDragUpdatesTheGraphAtEveryStepAndRebuildsOnce)
{
    Opener opener;
    opener.copy = nullptr;
    auto high_pass = opener.stored->getEffect<KvEffectId::HighPass, KV::Data::KvAudioEffectHighPass>();
    high_pass->EffectEnabled.set(true, ChangeOptions::None, ChangeSource::Setter);
    opener.open();
    auto& d = *opener.dialog;
    const int at_100 = KV::Test::nearestIndex(d.frequencies(), 100.0);

    struct StepProbe : KV::UI::KvControlChangeListener
    {
        KvEffectsDialog* dialog;
        int index;
        std::vector<double> at_100;
        std::vector<KvSwitchableControlGroup*> groups;
        void controlValueChanged(juce::Component*) override
        {
            at_100.push_back(dialog->filterGraph().getFilterMagnitudes()[index]);
            groups.push_back(dialog->highPassGroup());
        }
    } probe;
    probe.dialog = &d;
    probe.index = at_100;
    auto& row = knobRow(d.highPassGroup(), 0);
    row.addListener(&probe);
    auto* group = d.highPassGroup();
    KV::Test::KvNotificationRecorder recorder;
    // 10 pixels up per step: +0.05 of 10 to 1000 Hz each, 100 -> 149.5 -> 199 -> 248.5 Hz.
    KV::Test::dragMouse(row.knob(), {{10, 10}, {10, 0}, {10, -10}, {10, -20}});
    ASSERT_GE(probe.at_100.size(), 3u);
    // The corner moves up through 100 Hz: the level there falls at every step.
    for (std::size_t i = 1; i < probe.at_100.size() - 1; ++i)
        EXPECT_LT(probe.at_100[i], probe.at_100[i - 1] - 0.5) << i;
    for (auto* seen : probe.groups)
        EXPECT_EQ(seen, group);
    EXPECT_EQ(recorder.count(ItemId::Frequency), 1);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return d.highPassGroup() != group; }));
    EXPECT_EQ(knobRow(d.highPassGroup(), 0).valueLabel().getText(), "248"); // halves round to even
    const auto copied = opener.copy->getEffect<KvEffectId::HighPass, KV::Data::KvAudioEffectHighPass>();
    EXPECT_NEAR(copied->Frequency.get().value(), 248.5, 1e-9);
    ASSERT_TRUE(KV::Test::pressButton(d, "Cancel"));
    ASSERT_TRUE(opener.waitClosed());
    EXPECT_NEAR(high_pass->Frequency.get().value(), 100.0, 1e-12);
}

// Typed values out of range are clamped by the knob; text without a number
// keeps the old value.
TEST_F(KvEffectsDialogTest, TypedFrequenciesAreClampedToTheRange)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    Opener opener;
    opener.stored->getEffectBase(KvEffectId::LowPass)->EffectEnabled.set(true, ChangeOptions::None, ChangeSource::Setter);
    opener.open();
    auto& d = *opener.dialog;
    const auto low_pass = opener.copy->getEffect<KvEffectId::LowPass, KV::Data::KvAudioEffectLowPass>();
    struct Case
    {
        const char* typed;
        double hz;
    };
    for (const auto& c : {Case{"50000", 20000.0}, Case{"abc", 20000.0}, Case{"500", 1000.0}, Case{"4000", 4000.0}})
    {
        SCOPED_TRACE(c.typed);
        auto* group = d.lowPassGroup();
        auto& row = knobRow(group, 0);
        KV::Test::clickMouse(row.valueLabel());
        auto* editor = row.valueLabel().getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        for (auto character : juce::String(c.typed))
            KV::Test::pressKey(*editor, juce::KeyPress(static_cast<int>(character), {}, character));
        KV::Test::pressKey(*editor, juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_NEAR(low_pass->Frequency.get().value(), c.hz, 1e-9);
        ASSERT_TRUE(KV::Test::deliverPosted());
        // The curve follows: about -3 dB at the corner of a 12 dB/oct low pass.
        const auto& m = d.filterGraph().getFilterMagnitudes();
        EXPECT_NEAR(m[KV::Test::nearestIndex(d.frequencies(), c.hz)], -3.0, 0.3);
    }
    ASSERT_TRUE(KV::Test::pressButton(d, "Cancel"));
    ASSERT_TRUE(opener.waitClosed());
}

// Show Curve and the elliptic switch: the second curve only while both are on.
TEST_F(KvEffectsDialogTest, ShowCurveTable)
{
    Opener opener;
    opener.open();
    auto& d = *opener.dialog;
    const auto elliptic = opener.copy->getEffect<KvEffectId::Elliptic, KV::Data::KvAudioEffectElliptic>();
    struct Step
    {
        const char* click; // "enable" the header switch or "show" the Show Curve switch
        bool curve;
    };
    for (const auto& step : {Step{"enable", false}, Step{"show", true}, Step{"enable", false}, Step{"enable", true}})
    {
        SCOPED_TRACE(step.click);
        auto* group = d.ellipticGroup();
        if (juce::String(step.click) == "enable")
            KV::Test::clickMouse(group->switchControl()->switchButton());
        else
            KV::Test::clickMouse(dynamic_cast<KV::UI::KvSwitchControl*>(group->getControl(1))->switchButton());
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return d.ellipticGroup() != group; }));
        EXPECT_EQ(d.filterGraph().getEllipticMagnitudes().isEmpty(), !step.curve);
        EXPECT_EQ(dynamic_cast<KV::UI::KvSwitchControl*>(d.ellipticGroup()->getControl(1))->isEnabled(),
                  elliptic->EffectEnabled.get());
        for (double m : d.filterGraph().getFilterMagnitudes())
            ASSERT_EQ(m, 0.0);
    }
    ASSERT_TRUE(KV::Test::pressButton(d, "Ok"));
    ASSERT_TRUE(opener.waitClosed());
}

// A committed change queues the rebuild; the window is closed and the dialog
// deleted before it runs: the rebuild finds no dialog (ASan would see it).
TEST_F(KvEffectsDialogTest, ClosingWithARebuildQueued)
{
    Opener opener;
    opener.open();
    {
        KV::Data::KvNotificationChangeInfo scope(dialog_action);
        opener.copy->getEffectBase(KvEffectId::LowShelf)
            ->EffectEnabled.set(true, ChangeOptions::SendNotification, ChangeSource::Setter);
    }
    opener.window->exitModalState(2);
    delete opener.window.getComponent();
    EXPECT_EQ(opener.dialog, nullptr);
    ASSERT_TRUE(KV::Test::deliverPosted());
    // Changes of another domain never reach the dialog's rebuild.
    opener.open();
    auto* group = opener.dialog->lowShelfGroup();
    opener.copy->getEffectBase(KvEffectId::LowShelf)
        ->EffectEnabled.set(true, ChangeOptions::SendNotification, ChangeSource::Setter);
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(opener.dialog->lowShelfGroup(), group);
}

// Screenshots: all off, then high pass 100 Hz 24 dB/oct, low shelf -6 dB and
// the elliptic curve shown.
TEST_F(KvEffectsDialogTest, Screenshots)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Test::KvStyleProbe style;
    Opener opener;
    for (const bool set : {false, true})
    {
        if (set)
        {
            auto hp = opener.stored->getEffect<KvEffectId::HighPass, KV::Data::KvAudioEffectHighPass>();
            hp->EffectEnabled.set(true, ChangeOptions::None, ChangeSource::Setter);
            hp->FilterSlope.set(units::KV::level::pseudo_dB_t(24.0), ChangeOptions::None, ChangeSource::Setter);
            opener.stored->getEffectBase(KvEffectId::LowShelf)
                ->EffectEnabled.set(true, ChangeOptions::None, ChangeSource::Setter);
            auto el = opener.stored->getEffect<KvEffectId::Elliptic, KV::Data::KvAudioEffectElliptic>();
            el->EffectEnabled.set(true, ChangeOptions::None, ChangeSource::Setter);
            el->EffectShowCurve.set(true, ChangeOptions::None, ChangeSource::Setter);
        }
        opener.open();
        auto& d = *opener.dialog;
        auto& graph = d.filterGraph();
        const auto grid = d.frequencies();
        // Where each curve must be drawn: the filter curve at three
        // frequencies within the plot and, with the filters set, the elliptic
        // curve where the two are apart (the filter curve lies on top).
        struct Probe
        {
            double hz;
            juce::Point<int> at;
            juce::Colour colour;
        };
        const auto probes = [&]
        {
            std::vector<Probe> result;
            const auto origin = graph.getScreenPosition();
            for (double f : {100.0, 1000.0, 10000.0})
            {
                const double db = graph.getFilterMagnitudes()[KV::Test::nearestIndex(grid, f)];
                if (std::abs(db) < 24.0)
                    result.push_back({f, origin + juce::Point<int>(graph.curveX(f), graph.curveY(db)), style.colour(31)});
            }
            if (set)
            {
                const int i = KV::Test::nearestIndex(grid, 45.0); // off the grid lines
                const double db = graph.getEllipticMagnitudes()[i];
                result.push_back(
                    {grid[i], origin + juce::Point<int>(graph.curveX(grid[i]), graph.curveY(db)), style.colour(32)});
            }
            return result;
        };
        const auto drawn = [&](const juce::Image& screen, const Probe& probe)
        { return KV::Test::curveAt(screen, probe.at.x, probe.at.y, probe.colour, style); };
        // The window paints on a later turn of the loop: on a busy machine
        // much later.
        const auto screen = KV::Test::captureRootWindowWhen(
            [&](const juce::Image& shot)
            {
                const auto all = probes();
                return std::all_of(all.begin(), all.end(), [&](const Probe& probe) { return drawn(shot, probe); });
            });
        ASSERT_TRUE(screen.isValid());
        const auto bounds = opener.window->getScreenBounds();
        ASSERT_TRUE(screen.getBounds().contains(bounds));
        KV::Test::writeArtefact(screen.getClippedImage(bounds),
                                set ? "effects-dialog-filters.png" : "effects-dialog-all-off.png");
        if (set)
        {
            const int i = KV::Test::nearestIndex(grid, 45.0);
            ASSERT_GT(std::abs(graph.getEllipticMagnitudes()[i] - graph.getFilterMagnitudes()[i]), 3.0);
        }
        const auto expected = probes();
        EXPECT_EQ(expected.size(), set ? 4u : 3u);
        for (const auto& probe : expected)
        {
            EXPECT_TRUE(drawn(screen, probe))
                << probe.hz << " Hz: " << probe.colour.toDisplayString(true) << " "
                << screen.getPixelAt(probe.at.x, probe.at.y - 1).toDisplayString(true) << " "
                << screen.getPixelAt(probe.at.x, probe.at.y).toDisplayString(true) << " "
                << screen.getPixelAt(probe.at.x, probe.at.y + 1).toDisplayString(true);
        }
        const auto origin = graph.getScreenPosition();
        // The plot is black away from the lines.
        KV_EXPECT_PIXEL(screen, origin.x + graph.curveX(1500.0), origin.y + graph.curveY(19.5), 0xFF000000);
        ASSERT_TRUE(KV::Test::pressButton(d, "Cancel"));
        ASSERT_TRUE(opener.waitClosed());
    }
}
} // namespace
