#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvCommandsAtRest.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvColourMap.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "UserInterface/Sections/Scope/KvScopeSection.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Sections/Control/KvControlBarTestSupport.h"
#include "Source/UserInterface/Sections/Scope/KvScopeTestSupport.h"

namespace
{
using KV::UI::KvScopeSection;

const juce::Colour scope_background(0xFF101010);

// 44.1 kHz at 33 1/3 rpm, turns 0.3 mm apart and 0.04 mm wide from 100 mm;
// the audio starts at the third turn, so the play turn's radius is 99.1 mm.
KV::Data::KvGrooveBuffer scopeFrameGroove()
{
    KV::Test::KvScopeGrooveSpec spec;
    spec.samples_per_revolution = 79380;
    spec.turns = 8;
    spec.audio_start = 3 * 79380;
    return KV::Test::scopeGroove(spec);
}

// 88.2 kHz from 36 mm, turns 1 mm apart and 0.1 mm wide: at zoom 50 on the
// 800-pixel view (7.5 um a row) about six samples a row at 30 mm. The walls
// move (by up to 5 pixels over some 100 rows) and the width with them, so
// edges and colours change along every turn.
KV::Data::KvGrooveBuffer denseScopeGroove()
{
    KV::Test::KvScopeGrooveSpec spec;
    spec.samples_per_revolution = 158760;
    spec.turns = 12;
    spec.start_radius = 36.0f;
    spec.pitch = 1.0f;
    spec.depth = 0.05f;
    spec.audio_start = 6 * 158760;
    auto groove = KV::Test::scopeGroove(spec);
    const int n = groove.getNumSamples();
    for (int i = 0; i < n; ++i)
    {
        const auto t = static_cast<float>(i);
        groove.getWritePointer(KV::Data::KvGrooveBuffer::kLeft)[i] =
            0.02f * std::sin(t * 0.007f);
        groove.getWritePointer(KV::Data::KvGrooveBuffer::kRight)[i] = 0.015f * std::sin(t * 0.0048f + 1.0f);
    }
    groove.processRadius(0, n);
    return groove;
}

void setScopeSettings(bool metric, int zoom)
{
    KV::Test::setDisplayUnits(metric);
    KV::Test::editProject(
        [&](const KV::ProjectHandling::KvProjectDataAccess& access)
        {
            auto& general = access.getApplicationSettings().m_general_settings;
            general.m_scope_view_show_details = true;
            general.m_scope_view_show_legend = true;
            general.m_scope_view_show_ruler = true;
            general.m_scope_view_ruler_zoom_factor.getValueRef() = zoom;
            auto& settings = access.getProjectSettings();
            settings.m_layout_settings.m_groove_settings.m_basic_width.getValueRef() =
                units::length::millimeter_t(0.1);
            settings.m_analysis_settings.m_groove_width_warning_threshold.getValueRef() =
                units::length::millimeter_t(0.045);
        });
}

class KvScopeGLComponentTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        // The main component's first state entry has taken effect: no job of it runs on when the test ends.
        ASSERT_TRUE(KV::Test::waitUntilMainComponentRests(m_main));
        dynamic_cast<KV::UI::KvCommandHandler&>(*InterfaceManager().getInterface<KV::UI::KvICommandHandler>())
            .setupCommands(&m_main);
        KV::Test::projectState().setAnalysisParameter(KV::Data::KvAnalysisParameter::Width);
        KV::Test::setSideGroove(scopeFrameGroove());
    }
    void show(bool metric, int zoom)
    {
        setScopeSettings(metric, zoom);
        m_section = std::make_unique<KvScopeSection>();
        m_window = std::make_unique<KV::Test::KvTestWindow>(*m_section, 900, 800);
        m_section->setBounds(0, 0, 900, 800);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return view().hasShaderProgram(); },
                                                   std::chrono::seconds(20)));
        m_section->handleMessageApplicationSettingsChanged(KvScopeSection::ApplicationSettingsChangedMessage());
        ASSERT_TRUE(KV::Test::deliverPosted());
        m_section->update();
    }
    void TearDown() override
    {
        m_section.reset();
        m_window.reset();
    }
    KV::UI::KvScopeGLComponent& view() { return m_section->getScopeView(); }

    // The GL picture of the next frame, read back after drawing.
    juce::Image frame()
    {
        view().requestFrameCapture();
        juce::Image image;
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
            [&]
            {
                image = view().takeCapturedFrame();
                return image.isValid();
            },
            std::chrono::seconds(20)));
        return image;
    }

    // The screen once it shows what `shows` looks for (the picture reaches
    // it late on a busy machine), also written as an artefact.
    juce::Image screenshot(const juce::String& name, const std::function<bool(const juce::Image&)>& shows)
    {
        const auto image = KV::Test::captureRootWindowWhen(shows);
        KV::Test::writeArtefact(image, name);
        return image;
    }

    // Whether the screen shows the frame's picture at the view's centre
    // (inside the play mark's ring, which the frame does not hold).
    bool showsFrameCentre(const juce::Image& screen, const juce::Image& frame)
    {
        const auto on_screen = view().getScreenBounds().getCentre();
        const auto in_frame = frame.getBounds().getCentre();
        return KV::Test::isNearColour(screen.getPixelAt(on_screen.x, on_screen.y),
                                      frame.getPixelAt(in_frame.x, in_frame.y), 8);
    }

    KV::Main::MainComponent m_main;
    std::unique_ptr<KvScopeSection> m_section;
    std::unique_ptr<KV::Test::KvTestWindow> m_window;
};

// Along the centre row: the play turn's band from its inner edge, the land
// beyond in the background colour, the next turn inwards one pitch away.
TEST_F(KvScopeGLComponentTest, FrameShowsTheTurnsAroundThePlayPosition)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    show(true, 200);
    const auto image = frame();
    ASSERT_EQ(image.getWidth(), view().getWidth());
    ASSERT_EQ(image.getHeight(), view().getHeight());
    const int cy = image.getHeight() / 2;
    const double cx = image.getWidth() / 2.0;
    const double pixels_per_mm = image.getHeight() / (300.0 / 200.0);

    // Half a land out from the play turn, and inwards.
    for (double offset : {0.15, -0.15, 0.45})
        EXPECT_PRED3(KV::Test::isNearColour, image.getPixelAt(static_cast<int>(cx + offset * pixels_per_mm), cy),
                     scope_background, 3)
            << offset;

    // The inner edge 0.02 mm left of the centre; the edge vertices carry the
    // width colour, the centre line half of it (width 0.04 mm).
    KV::UI::KvColourMap map;
    const auto edge = map.getWidthColour(0.04f);
    const double half_band = 0.02 * pixels_per_mm;
    const int x = static_cast<int>(std::ceil(cx - half_band)) + 1;
    const double from_edge = (x + 0.5) - (cx - half_band);
    const double factor = 1.0 - 0.5 * from_edge / half_band;
    const juce::Colour expected = juce::Colour::fromFloatRGBA(edge.r * static_cast<float>(factor),
                                                              edge.g * static_cast<float>(factor),
                                                              edge.b * static_cast<float>(factor), 1.0f);
    EXPECT_PRED3(KV::Test::isNearColour, image.getPixelAt(x, cy), expected, 12);

    // First lit pixel going right from the middle of each land: the inner
    // edges of the play turn and of the turn inside it.
    auto innerEdgeRightOf = [&](double from_mm)
    {
        for (int px = static_cast<int>(cx + from_mm * pixels_per_mm); px < image.getWidth(); ++px)
            if (!KV::Test::isNearColour(image.getPixelAt(px, cy), scope_background, 3))
                return px;
        return -1;
    };
    const int play_edge = innerEdgeRightOf(-0.15);
    const int inner_edge = innerEdgeRightOf(-0.45);
    EXPECT_NEAR(play_edge - inner_edge, 0.3 * pixels_per_mm, 2.0);
    EXPECT_NEAR(play_edge, cx - half_band, 2.0);

    const auto centre = view().getScreenBounds().getCentre();
    const auto bar = view().getLegend().getScreenBounds().getPosition()
                     + view().getLegend().getBarBounds().getCentre().toInt();
    const auto shot = screenshot("scope-metric-200.png",
                                 [&](const juce::Image& screen)
                                 {
                                     return screen.getPixelAt(centre.x + 5, centre.y).getBrightness() > 0.5f &&
                                            KV::Test::isNearColour(screen.getPixelAt(bar.x + 48, bar.y),
                                                                   juce::Colour(0xFFE41253), 8);
                                 });
    // The play mark: a 10-pixel ring in colour 2.
    EXPECT_GT(shot.getPixelAt(centre.x + 5, centre.y).getBrightness(), 0.5f);
    EXPECT_PRED3(KV::Test::isNearColour, shot.getPixelAt(bar.x + 48, bar.y), juce::Colour(0xFFE41253), 8);
}

TEST_F(KvScopeGLComponentTest, ImperialZoom50)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    show(false, 50);
    EXPECT_EQ(view().getZoomFactor(), 50.0f);
    const auto image = frame();
    const int cy = image.getHeight() / 2;
    const double pixels_per_mm = image.getHeight() / (300.0 / 50.0);
    EXPECT_PRED3(KV::Test::isNearColour,
                 image.getPixelAt(static_cast<int>(image.getWidth() / 2.0 + 0.15 * pixels_per_mm), cy),
                 scope_background, 3);
    screenshot("scope-imperial-50.png", [&](const juce::Image& screen) { return showsFrameCentre(screen, image); });
}

// Where several samples fall on a pixel row, a turn keeps about a pair of
// them a row, so the picture is drawn as from samples a row apart: inside a
// band a pixel takes its colour from the samples within a row or two (as the
// picture of every sample shows them there, give or take 4 of 255 for the
// eighth of a pixel a left-out vertex may lie off the line drawn, where the
// shade across a band changes by about 25 a pixel); here all but a dozen
// pixels where a band ends at the picture's lower edge. Band edges move by a
// fraction of a pixel, so a pixel they cross may change: under one in a
// hundred of the lit pixels here.
TEST_F(KvScopeGLComponentTest, FewerVerticesDrawTheSamePictureAtZoom50)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Test::setSideGroove(denseScopeGroove());
    show(true, 50);
    view().setDrawEverySample(true);
    m_section->update();
    const auto all = view().getFrame().vertices.size();
    const auto full = frame();
    view().setDrawEverySample(false);
    m_section->update();
    const auto kept = view().getFrame().vertices.size();
    const auto reduced = frame();
    ASSERT_TRUE(full.isValid());
    ASSERT_TRUE(reduced.isValid());
    ASSERT_EQ(full.getBounds(), reduced.getBounds());
    EXPECT_LT(kept * 3, all) << kept << " of " << all;
    KV::Test::writeArtefact(full, "scope-zoom-50-every-sample.png");
    KV::Test::writeArtefact(reduced, "scope-zoom-50-reduced.png");

    auto difference = [](juce::Colour a, juce::Colour b)
    {
        return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                         std::abs(a.getBlue() - b.getBlue())});
    };
    // An edge pixel: background (in either picture) within one pixel.
    auto nearEdge = [&](int x, int y)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int u = std::clamp(x + dx, 0, full.getWidth() - 1);
                const int v = std::clamp(y + dy, 0, full.getHeight() - 1);
                if (KV::Test::isNearColour(full.getPixelAt(u, v), scope_background, 3)
                    || KV::Test::isNearColour(reduced.getPixelAt(u, v), scope_background, 3))
                    return true;
            }
        return false;
    };
    // Within the colours of the picture of every sample two rows up and down
    // (the triangles between kept pairs a row apart reach a row further), by
    // 4 at most.
    auto betweenRows = [&](int x, int y, juce::Colour c)
    {
        int low[3] = {255, 255, 255};
        int high[3] = {0, 0, 0};
        for (int v = std::max(y - 2, 0); v <= std::min(y + 2, full.getHeight() - 1); ++v)
        {
            const auto p = full.getPixelAt(x, v);
            const int channels[3] = {p.getRed(), p.getGreen(), p.getBlue()};
            for (int k = 0; k < 3; ++k)
            {
                low[k] = std::min(low[k], channels[k]);
                high[k] = std::max(high[k], channels[k]);
            }
        }
        const int channels[3] = {c.getRed(), c.getGreen(), c.getBlue()};
        for (int k = 0; k < 3; ++k)
            if (channels[k] < low[k] - 4 || channels[k] > high[k] + 4)
                return false;
        return true;
    };
    int lit = 0;
    int inner_outside = 0;
    int edge_changed = 0;
    for (int y = 0; y < full.getHeight(); ++y)
        for (int x = 0; x < full.getWidth(); ++x)
        {
            const auto a = full.getPixelAt(x, y);
            const auto b = reduced.getPixelAt(x, y);
            if (!KV::Test::isNearColour(a, scope_background, 3))
                ++lit;
            if (nearEdge(x, y))
                edge_changed += difference(a, b) > 4 ? 1 : 0;
            else if (!betweenRows(x, y, b))
                ++inner_outside;
        }
    EXPECT_GT(lit, full.getWidth() * full.getHeight() / 20);
    EXPECT_LT(inner_outside, lit / 1000) << "inner pixels off the colours of their rows of " << lit;
    EXPECT_LT(edge_changed, lit / 100) << "edge pixels changed by more than 4 of " << lit;
}

// The vertices go to GL once per new frame: a tick at a still play position
// sends nothing and draws the same picture; a moved one (the audio starting
// 1000 samples later: 3.8 um, two pixels outwards) sends its vertices. After
// the view was disabled the same frame is drawn again.
TEST_F(KvScopeGLComponentTest, VerticesAreSentOncePerNewFrame)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    show(true, 200);
    const auto first = frame();
    const int uploads = view().getUploadCount();
    ASSERT_GE(uploads, 1);

    m_section->update();
    const auto still = frame();
    EXPECT_EQ(view().getUploadCount(), uploads);
    ASSERT_EQ(still.getBounds(), first.getBounds());
    EXPECT_EQ(KV::Test::countDifferingPixels(still, first), 0);

    auto groove = scopeFrameGroove();
    groove.audio_start_sample += 1000;
    KV::Test::setSideGroove(groove);
    m_section->update();
    const auto moved = frame();
    EXPECT_EQ(view().getUploadCount(), uploads + 1);
    EXPECT_GT(KV::Test::countDifferingPixels(moved, first), 1000);

    m_section->setEnabled(false);
    m_section->update();
    juce::Image background(juce::Image::ARGB, first.getWidth(), first.getHeight(), false);
    background.clear(background.getBounds(), scope_background);
    EXPECT_EQ(KV::Test::countDifferingPixels(frame(), background), 0);
    m_section->setEnabled(true);
    m_section->update();
    EXPECT_EQ(KV::Test::countDifferingPixels(frame(), moved), 0);
}

// A disabled view draws only its background and keeps its vertices.
TEST_F(KvScopeGLComponentTest, DisabledViewIsUniform)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    show(true, 200);
    const auto vertices = view().getFrame().vertices.size();
    ASSERT_GT(vertices, 0u);
    m_section->setEnabled(false);
    m_section->update();
    const auto image = frame();
    EXPECT_TRUE(KV::Test::areaHoldsColour(image, image.getBounds(), scope_background));
    EXPECT_EQ(view().getFrame().vertices.size(), vertices);
    screenshot("scope-disabled.png", [&](const juce::Image& screen) { return showsFrameCentre(screen, image); });
}
} // namespace
