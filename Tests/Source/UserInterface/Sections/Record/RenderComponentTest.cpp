#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <vector>

#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvColourMap.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Sections/Record/KvRecordTestSupport.h"

namespace
{
using KV::Data::KvAnalysisParameter;
using KV::UI::RenderComponent;

// The renderer alone, shown as the main window shows it.
class RenderComponentTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        m_renderer = std::make_unique<RenderComponent>();
        m_holder.addAndMakeVisible(*m_renderer);
        m_renderer->setBounds(0, 0, 1, 1);
        m_window = std::make_unique<KV::Test::KvTestWindow>(m_holder, 40, 40);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_renderer->hasShaderProgram(); },
                                                   std::chrono::seconds(20)))
            << "the groove program did not link on this GL context: " << m_renderer->getGLVersionText();
    }
    // The context goes before the window it is shown in.
    void TearDown() override
    {
        m_renderer.reset();
        m_window.reset();
    }

    // Asks for a picture and waits for its message.
    bool render(juce::Image& target, int size)
    {
        const int before = m_finished.count;
        m_renderer->renderToImage(&target, size, size);
        return KV::Test::pumpMessageLoopUntil([&] { return m_finished.count > before; });
    }

    // The render thread's frames run in order and post while the message
    // thread waits: once a later request's picture is there and the loop has
    // delivered what was posted, every earlier frame's message has arrived.
    bool renderLaterRequest()
    {
        m_later_request = juce::Image();
        m_renderer->renderToImage(&m_later_request, 10, 10);
        return KV::Test::pumpMessageLoopUntil([this] { return m_later_request.isValid(); }) &&
               KV::Test::deliverPosted();
    }

    KV::Test::KvRenderFinishedCounter m_finished;
    juce::Image m_later_request;
    juce::Component m_holder;
    std::unique_ptr<RenderComponent> m_renderer;
    std::unique_ptr<KV::Test::KvTestWindow> m_window;
};

// Pixel of the disc point at radius r (mm) and angle a (counter-clockwise
// from +x) in a square picture of `size` pixels showing 330 mm.
juce::Point<int> discPixel(double radius, double angle, int size)
{
    const double scale = size / 330.0;
    return {static_cast<int>(std::floor(size / 2.0 + radius * scale * std::cos(angle))),
            static_cast<int>(std::floor(size / 2.0 - radius * scale * std::sin(angle)))};
}

juce::Colour toColour(const KV::UI::KvColourMap::RgbColour& c)
{
    return juce::Colour::fromFloatRGBA(c.r, c.g, c.b, 1.0f);
}

TEST_F(RenderComponentTest, ContextVersionsAreLoggedAndTheProgramLinks)
{
    const juce::String versions = m_renderer->getGLVersionText();
    std::cout << "OpenGL: " << versions << std::endl;
    EXPECT_TRUE(versions.contains("GLSL")) << versions;
    EXPECT_FALSE(versions.startsWith("?")) << versions;
}

// Rings of 20 mm with one width value each: every probed record's pixel
// shows the colour map's colour of that record, the corners stay clear.
TEST_F(RenderComponentTest, PictureShowsEachRecordAtItsRadiusAndAngleInItsColour)
{
    KV::UI::KvColourMap reference;
    const auto range = KV::Test::widthColourRange();
    const double low = range.low;
    const double high = range.high;
    ASSERT_LT(low, high);
    const auto ring = [](float radius) { return static_cast<int>((146.0f - radius) / 20.0f); };
    const auto records = KV::Test::spiralRecords(
        [&](float radius, int)
        { return static_cast<float>(low + (high - low) * (ring(radius) + 0.5) / 5.0); });
    KV::Test::setSideRecords(records);
    m_renderer->loadData(KvAnalysisParameter::Width);
    ASSERT_EQ(static_cast<int>(m_renderer->getVertices().size()), records.size());

    juce::Image picture;
    ASSERT_TRUE(render(picture, 300));
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(picture.getWidth(), 300);
    EXPECT_EQ(picture.getHeight(), 300);
    KV::Test::writeArtefact(picture, "groove-render.png");

    for (const auto corner : {juce::Point<int>(0, 0), {299, 0}, {0, 299}, {299, 299}, {150, 150}})
        EXPECT_EQ(picture.getPixelAt(corner.x, corner.y).getAlpha(), 0) << corner.toString();

    const double step = juce::MathConstants<double>::twoPi / 1.8 * 0.001;
    int probed = 0;
    for (int i = 0; i < records.size(); i += 997)
    {
        const float radius = records[i].average_radius;
        // Away from the ring borders, where two colours meet.
        const float in_ring = std::fmod(146.0f - radius, 20.0f);
        if (in_ring < 3.0f || in_ring > 17.0f)
            continue;
        const auto pixel = discPixel(radius, std::fmod(i * step, juce::MathConstants<double>::twoPi), 300);
        const juce::Colour expected = toColour(reference.getWidthColour(records[i].min_width));
        const juce::Colour actual = picture.getPixelAt(pixel.x, pixel.y);
        EXPECT_EQ(actual.getAlpha(), 255) << "record " << i << " at " << pixel.toString();
        EXPECT_TRUE(KV::Test::isNearColour(actual, expected, 4))
            << "record " << i << " at " << pixel.toString() << ": " << actual.toDisplayString(true) << " not "
            << expected.toDisplayString(true);
        ++probed;
    }
    EXPECT_GT(probed, 100);
}

// Land: the innermost turn has no inner neighbour (+infinity) and takes the
// far end of the land colours, not the critical one its neighbours show.
TEST_F(RenderComponentTest, InnermostLandTurnTakesTheFarEndColour)
{
    KV::UI::KvColourMap reference;
    double threshold = 0.0;
    KV::Test::editProject([&](const KV::ProjectHandling::KvProjectDataAccess& access)
                          { threshold = access.getProjectSettingsConst().m_analysis_settings.m_land_width_warning_threshold.get().value(); });
    auto records = KV::Test::spiralRecords([&](float, int) { return static_cast<float>(threshold); });
    const int last_turn = records.size() - 1800;
    for (int i = last_turn; i < records.size(); ++i)
        records.getReference(i).min_land = std::numeric_limits<float>::infinity();
    KV::Test::setSideRecords(records);
    m_renderer->loadData(KvAnalysisParameter::Land);

    juce::Image picture;
    ASSERT_TRUE(render(picture, 300));
    const auto& table = reference.getTable(KvAnalysisParameter::Land);
    ASSERT_FALSE(table.empty());
    const juce::Colour far_end = toColour(table.back());
    const juce::Colour critical = toColour(reference.getLandColour(static_cast<float>(threshold)));
    ASSERT_FALSE(KV::Test::isNearColour(far_end, critical, 30));
    const double step = juce::MathConstants<double>::twoPi / 1.8 * 0.001;
    for (int i = last_turn + 100; i < records.size(); i += 400)
    {
        const auto pixel = discPixel(records[i].average_radius, std::fmod(i * step, juce::MathConstants<double>::twoPi), 300);
        EXPECT_TRUE(KV::Test::isNearColour(picture.getPixelAt(pixel.x, pixel.y), far_end, 4))
            << "record " << i << " at " << pixel.toString() << " is "
            << picture.getPixelAt(pixel.x, pixel.y).toDisplayString(true);
    }
    // Further out the turns show the critical colour.
    const auto outer = discPixel(records[100].average_radius, 100 * step, 300);
    EXPECT_TRUE(KV::Test::isNearColour(picture.getPixelAt(outer.x, outer.y), critical, 4));
}

// No records: a clear picture of the size asked for, and one message.
TEST_F(RenderComponentTest, EmptySideGivesAClearPictureAndOneMessage)
{
    KV::Test::setSideRecords({});
    m_renderer->loadData(KvAnalysisParameter::Velocity);
    EXPECT_TRUE(m_renderer->getVertices().empty());
    juce::Image picture;
    ASSERT_TRUE(render(picture, 120));
    ASSERT_EQ(picture.getWidth(), 120);
    ASSERT_EQ(picture.getHeight(), 120);
    for (int y = 0; y < 120; y += 7)
        for (int x = 0; x < 120; x += 7)
            ASSERT_EQ(picture.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
    ASSERT_TRUE(renderLaterRequest());
    EXPECT_EQ(m_finished.count, 2);
}

// Requests made before the render thread gets to them: one picture, of the
// last size, in the last target; the earlier target stays untouched.
TEST_F(RenderComponentTest, TwoRequestsBeforeAFrameGiveOnePictureOfTheSecond)
{
    KV::Test::setSideRecords(KV::Test::spiralRecords([](float, int) { return 0.05f; }));
    m_renderer->loadData(KvAnalysisParameter::Width);
    juce::Image first;
    juce::Image second;
    m_renderer->renderToImage(&first, 100, 100);
    m_renderer->renderToImage(&second, 260, 260);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_finished.count == 1; }));
    ASSERT_TRUE(renderLaterRequest());
    EXPECT_EQ(m_finished.count, 2);
    EXPECT_FALSE(first.isValid());
    EXPECT_EQ(second.getWidth(), 260);
    EXPECT_EQ(second.getHeight(), 260);
}

// Sizes that round to no pixel draw nothing but still answer.
TEST_F(RenderComponentTest, ZeroSizeDrawsNothingButPostsTheMessage)
{
    juce::Image picture;
    ASSERT_TRUE(render(picture, 0));
    EXPECT_FALSE(picture.isValid());
}

// Frames the context starts by itself (a re-shown window) neither redraw nor
// post: only requests do.
TEST_F(RenderComponentTest, FramesWithoutARequestPostNothing)
{
    juce::Image picture;
    ASSERT_TRUE(render(picture, 50));
    m_window->setVisible(false);
    ASSERT_TRUE(KV::Test::deliverPosted());
    m_window->setVisible(true);
    m_window->setSize(60, 60);
    ASSERT_TRUE(render(picture, 70));
    EXPECT_EQ(picture.getWidth(), 70);
    ASSERT_TRUE(renderLaterRequest());
    EXPECT_EQ(m_finished.count, 3);
}

// The parameter chooses the field and its colours; no assertion is raised
// (the render thread finds the message thread locked and a context current).
TEST_F(RenderComponentTest, EachParameterColoursByItsOwnField)
{
    KV::UI::KvColourMap reference;
    KV::Data::KvAnalysisBuffer records;
    KV::Data::KvAnalysisBlock block;
    block.average_radius = 100.0f;
    block.min_width = 0.06f;
    block.max_half_width = 0.03f;
    block.min_land = 0.02f;
    block.max_velocity = 11.0f;
    records.add(block);
    KV::Test::setSideRecords(records);
    KV::Test::KvLogCapture log;
    struct Case
    {
        KvAnalysisParameter parameter;
        KV::UI::KvColourMap::RgbColour expected;
    };
    const Case cases[] = {{KvAnalysisParameter::Width, reference.getWidthColour(0.06f)},
                          {KvAnalysisParameter::Depth, reference.getDepthColour(0.03f)},
                          {KvAnalysisParameter::Land, reference.getLandColour(0.02f)},
                          {KvAnalysisParameter::Velocity, reference.getVelocityColour(11.0f)}};
    for (const auto& c : cases)
    {
        m_renderer->loadData(c.parameter);
        ASSERT_EQ(m_renderer->getVertices().size(), 1u);
        const auto& v = m_renderer->getVertices()[0];
        EXPECT_FLOAT_EQ(v.x, 100.0f);
        EXPECT_FLOAT_EQ(v.y, 0.0f);
        EXPECT_FLOAT_EQ(v.red, c.expected.r) << static_cast<int>(c.parameter);
        EXPECT_FLOAT_EQ(v.green, c.expected.g) << static_cast<int>(c.parameter);
        EXPECT_FLOAT_EQ(v.blue, c.expected.b) << static_cast<int>(c.parameter);
    }
    juce::Image picture;
    ASSERT_TRUE(render(picture, 30));
    EXPECT_EQ(log.count("Assertion occurred"), 0);
}
} // namespace

namespace
{
// Records that are not numbers: their colour is the map's first entry, the
// rest of the spiral is drawn and the picture still arrives.
TEST_F(RenderComponentTest, NonFiniteRecordsStillGiveAPicture)
{
    KV::UI::KvColourMap reference;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto records = KV::Test::spiralRecords([](float, int i) { return i % 2 == 0 ? 0.05f : std::numeric_limits<float>::quiet_NaN(); });
    for (int i = 0; i < 1800; ++i)
        records.getReference(i).average_radius = nan;
    KV::Test::setSideRecords(records);
    m_renderer->loadData(KvAnalysisParameter::Width);
    const auto first = reference.getTable(KvAnalysisParameter::Width).front();
    EXPECT_FLOAT_EQ(m_renderer->getVertices()[1801].red, first.r);
    EXPECT_FLOAT_EQ(m_renderer->getVertices()[1801].blue, first.b);
    juce::Image picture;
    ASSERT_TRUE(render(picture, 200));
    // The turns after the first are drawn.
    const auto inner = discPixel(100.0, 0.3, 200);
    EXPECT_EQ(picture.getPixelAt(inner.x, inner.y).getAlpha(), 255);
}
} // namespace
