#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Support/KvTestSupport.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvColourMap.h"
#include "UserInterface/Sections/Scope/KvScopeVertexBuilder.h"
#include "Source/UserInterface/Sections/Scope/KvScopeTestSupport.h"

namespace
{
using KV::Data::KvAnalysisParameter;
using KV::Test::KvScopeGrooveSpec;
using KV::UI::KvColourMap;
using KV::UI::KvGLVertex;
using Builder = KV::UI::KvScopeVertexBuilder;

constexpr double builder_two_pi = 6.283185307179586;

bool isBlackVertex(const KvGLVertex& v)
{
    return v.red == 0.0f && v.green == 0.0f && v.blue == 0.0f;
}

void expectVertexColour(const KvGLVertex& v, KvColourMap::RgbColour c, float factor, const char* what)
{
    EXPECT_NEAR(v.red, c.r * factor, 1e-6) << what;
    EXPECT_NEAR(v.green, c.g * factor, 1e-6) << what;
    EXPECT_NEAR(v.blue, c.b * factor, 1e-6) << what;
}

class KvScopeVertexBuilderTest : public KV::Test::KvUITest
{
protected:
    bool build(const KV::Data::KvGrooveBuffer& groove, int position, KvAnalysisParameter parameter,
               float zoom = 200.0f)
    {
        return Builder::build(groove, position, zoom, 1.0, parameter, m_map, m_frame);
    }
    KvColourMap m_map;
    Builder::Frame m_frame;
};

// The window of samples is kept while it stays 20 to 120 samples below the
// strip length, else made 20 (even) or 21 (odd) samples longer.
TEST_F(KvScopeVertexBuilderTest, StripLengthKeepsItsBand)
{
    const struct
    {
        int window;
        int current;
        int expected;
    } cases[] = {{413, 300, 434}, {314, 434, 434}, {414, 434, 434}, {313, 434, 334},
                 {415, 434, 436}, {412, 0, 432},   {413, 434, 434}};
    for (const auto& c : cases)
        EXPECT_EQ(Builder::stripLengthFor(c.window, c.current), c.expected) << c.window << " from " << c.current;
}

// Zoom 200 (1.5 mm picture height) at radius 100 mm with 172800 samples per
// revolution: 1.5 / (100 * 2 pi / 172800) = 412.5 samples, so 434 per strip.
// Turns 0.3 mm apart fill the +-0.75 mm picture width with three turns either
// side of the play turn: 2 x 6 x 434 vertices.
TEST_F(KvScopeVertexBuilderTest, WindowAndTurnsOfTheWorkedExample)
{
    const auto groove = KV::Test::scopeGroove({172800, 8, 101.2f, 0.3f, 0.02f, 0.0f, 0.0f, 0, 44100.0});
    ASSERT_TRUE(build(groove, 4 * 172800, KvAnalysisParameter::Width));
    EXPECT_NEAR(m_frame.play_radius, 100.0, 1e-3);
    EXPECT_EQ(m_frame.strip_length, 434);
    EXPECT_EQ(m_frame.first_turn, 1);
    EXPECT_EQ(m_frame.turn_count, 6);
    EXPECT_EQ(m_frame.vertices.size(), 2u * 6u * 434u);
    EXPECT_TRUE(m_frame.layout_changed);

    // A quarter turn on: radius 99.925 mm, window 412.8, same strips.
    ASSERT_TRUE(build(groove, 4 * 172800 + 43200, KvAnalysisParameter::Width));
    EXPECT_EQ(m_frame.strip_length, 434);
    EXPECT_FALSE(m_frame.layout_changed);
    EXPECT_NEAR(m_frame.play_angle, builder_two_pi / 4.0, 1e-9);
}

// 1000 samples per turn, 0.3 mm pitch from 100 mm: window 2 samples, strips
// of 22 (positions pos - 11 … pos + 10).
TEST_F(KvScopeVertexBuilderTest, TurnsAtTheGroovesStartAndEnd)
{
    const auto groove = KV::Test::scopeGroove({});
    const int n = groove.getNumSamples();
    const double step = builder_two_pi / 1000.0;

    // At the start: no turn outside turn 0, three inside.
    ASSERT_TRUE(build(groove, 0, KvAnalysisParameter::Width));
    EXPECT_EQ(m_frame.strip_length, 22);
    EXPECT_EQ(m_frame.first_turn, 0);
    EXPECT_EQ(m_frame.turn_count, 3);
    // Samples 0 and before: black on the groove's first inner edge (99.98 mm).
    for (int k = 0; k <= 11; ++k)
    {
        const auto& v = m_frame.vertices[static_cast<std::size_t>(k)];
        EXPECT_TRUE(isBlackVertex(v)) << k;
        EXPECT_NEAR(v.x, 99.98f, 1e-4) << k;
        EXPECT_EQ(v.y, 0.0f) << k;
    }
    EXPECT_FALSE(isBlackVertex(m_frame.vertices[12]));

    // On the last sample: radius 97.6003; turns 5 … 7, the inner search stops
    // at the groove's end.
    ASSERT_TRUE(build(groove, n - 1, KvAnalysisParameter::Width));
    EXPECT_EQ(m_frame.first_turn, 5);
    EXPECT_EQ(m_frame.turn_count, 3);
    // Outer strip of turn 7 runs from position 1009 down: 1009 … 1000 lie past
    // the end, black on the last outer edge at the end angle.
    const std::size_t outer = 2 * 2 * 22 + 22;
    const float last_outer = groove.getRadiusRightEdge(n - 1);
    for (std::size_t k = 0; k < 10; ++k)
    {
        const auto& v = m_frame.vertices[outer + k];
        EXPECT_TRUE(isBlackVertex(v)) << k;
        EXPECT_NEAR(v.x, last_outer * std::cos(n * step), 1e-4) << k;
        EXPECT_NEAR(v.y, last_outer * std::sin(n * step), 1e-4) << k;
    }
    EXPECT_FALSE(isBlackVertex(m_frame.vertices[outer + 10]));
}

// The centre line is darkened by max(1 - w / 0.08, 0.4) against the edge.
TEST_F(KvScopeVertexBuilderTest, CentreLineBrightnessFollowsTheWidth)
{
    const struct
    {
        float depth;
        float factor;
    } cases[] = {{0.01f, 0.75f}, {0.025f, 0.4f}, {0.04f, 0.4f}, {0.005f, 0.875f}};
    for (const auto& c : cases)
    {
        KvScopeGrooveSpec spec;
        spec.depth = c.depth;
        const auto groove = KV::Test::scopeGroove(spec);
        ASSERT_TRUE(build(groove, 4500, KvAnalysisParameter::Width));
        const auto colour = m_map.getWidthColour(2.0f * c.depth);
        // Inner strip of the first turn from position 489: odd is the centre.
        expectVertexColour(m_frame.vertices[0], colour, c.factor, "centre");
        expectVertexColour(m_frame.vertices[1], colour, 1.0f, "edge");
        const double centre = groove.getRadius(m_frame.first_turn * 1000 + 489);
        EXPECT_NEAR(std::hypot(m_frame.vertices[0].x, m_frame.vertices[0].y), centre, 1e-4);
    }
}

// Without a neighbouring turn (outer strip of the first turn, inner strip of
// the last) the land is looked up as +infinity: the wide (non-critical) end.
TEST_F(KvScopeVertexBuilderTest, LandWithoutNeighbourTakesTheWideEnd)
{
    const auto groove = KV::Test::scopeGroove({});
    const auto wide_end = m_map.getTable(KvAnalysisParameter::Land).back();

    ASSERT_TRUE(build(groove, 0, KvAnalysisParameter::Land));
    // Outer strip of turn 0, position 5 (the rim edge).
    expectVertexColour(m_frame.vertices[22 + 5], wide_end, 1.0f, "first turn, outer");

    ASSERT_TRUE(build(groove, 7500, KvAnalysisParameter::Land));
    ASSERT_EQ(m_frame.first_turn, 4);
    // Inner strip of turn 7, position 490 (the hub edge).
    expectVertexColour(m_frame.vertices[3 * 44 + 1], wide_end, 1.0f, "last turn, inner");
    // A turn with neighbours: 0.3 mm pitch less the two depths.
    expectVertexColour(m_frame.vertices[1], m_map.getLandColour(0.26f), 1.0f, "between turns");
}

TEST_F(KvScopeVertexBuilderTest, BadInputBuildsNothingOrNoTurns)
{
    KvScopeGrooveSpec flat;
    flat.start_radius = 0.0f;
    flat.pitch = 0.0f;
    const auto zero_radius = KV::Test::scopeGroove(flat);
    const auto groove = KV::Test::scopeGroove({});
    const KV::Data::KvGrooveBuffer empty;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        const KV::Data::KvGrooveBuffer* groove;
        int position;
        float zoom;
        bool built;
    } cases[] = {{"zero radius", &zero_radius, 500, 200.0f, false},
                 {"empty groove", &empty, 0, 200.0f, false},
                 {"zoom 0", &groove, 500, 0.0f, false},
                 {"zoom NaN", &groove, 500, nan, false},
                 {"past the groove", &groove, 8000 + 5, 200.0f, true},
                 {"far past the groove", &groove, 2000000000, 200.0f, true},
                 {"before the groove", &groove, -3000, 200.0f, true}};
    for (const auto& c : cases)
    {
        Builder::Frame frame;
        EXPECT_EQ(Builder::build(*c.groove, c.position, c.zoom, 1.0, KvAnalysisParameter::Width, m_map, frame),
                  c.built)
            << c.name;
        EXPECT_TRUE(frame.vertices.empty()) << c.name;
        if (!c.built)
            EXPECT_EQ(frame.strip_length, 300) << c.name;
        else
            EXPECT_EQ(frame.turn_count, 0) << c.name;
    }
}

// The play sample g = position + audio start sets angle and radius.
TEST_F(KvScopeVertexBuilderTest, PlayAngleAndRadiusFromTheGrooveSample)
{
    KvScopeGrooveSpec spec;
    spec.audio_start = 2500;
    const auto groove = KV::Test::scopeGroove(spec);
    ASSERT_TRUE(build(groove, 300, KvAnalysisParameter::Velocity));
    EXPECT_NEAR(m_frame.play_angle, 0.8 * builder_two_pi, 1e-9);
    EXPECT_NEAR(m_frame.play_radius, 100.0 - 0.3 * 2.8, 1e-4);
}
} // namespace
