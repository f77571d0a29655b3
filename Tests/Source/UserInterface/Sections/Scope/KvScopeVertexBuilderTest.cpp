#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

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

// Pairs of samples given by their place across the pixel rows: the first
// and last stay (the strip's ends); of a row's other pairs the one nearest
// the row's centre line (the first of two as near); a row with one pair
// keeps it, whichever way the rows run.
TEST_F(KvScopeVertexBuilderTest, KeepsOnePairPerRowNearestItsCentreLine)
{
    const struct
    {
        const char* name;
        std::vector<double> rows;
        std::vector<int> kept;
    } cases[] = {
        {"no pairs", {}, {}},
        {"one pair", {3.2}, {0}},
        {"one pair a row", {0.5, 1.6, 2.7, 3.8}, {0, 1, 2, 3}},
        {"four pairs a row", {0.1, 0.3, 0.6, 0.9, 1.2, 1.45, 1.7, 1.95}, {0, 2, 5, 7}},
        {"as near: the first", {0.1, 1.25, 1.75, 2.1}, {0, 1, 3}},
        {"rows running up", {3.1, 2.9, 2.6, 2.4, 2.1, 1.8, 1.3}, {0, 2, 5, 6}},
        {"a lone pair between full rows", {0.1, 0.2, 0.45, 1.5, 2.1, 2.55, 2.8, 2.9}, {0, 2, 3, 5, 7}},
        {"above the picture", {-1.1, -0.9, -0.45, -0.2, 0.3, 0.4}, {0, 2, 4, 5}},
    };
    for (const auto& c : cases)
    {
        std::vector<int> kept{99};
        Builder::keepPairsPerRow(c.rows, kept);
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

// Pairs 0.01 mm apart along y; x (mm) and red per pair, all four vertices of
// a pair alike unless `bent` names the one vertex whose x is given instead.
// Tolerance 0.1 um and a quarter of a colour step.
TEST_F(KvScopeVertexBuilderTest, DropsOnlyPairsOnTheStraightLineBetweenTheirNeighbours)
{
    struct Case
    {
        const char* name;
        std::vector<int> pairs;
        std::vector<float> x;
        std::vector<float> red;
        int bent;
        std::vector<int> kept;
    };
    std::vector<Case> cases = {
        {"straight", {0, 1, 2, 3, 4}, {0.0f, 0.001f, 0.002f, 0.003f, 0.004f}, {}, -1, {0, 4}},
        {"a corner stays", {0, 1, 2, 3, 4}, {0.0f, 0.001f, 0.002f, 0.001f, 0.0f}, {}, -1, {0, 2, 4}},
        {"an outer strip's corner stays", {0, 1, 2, 3, 4}, {0.0f, 0.001f, 0.002f, 0.001f, 0.0f}, {}, 3, {0, 2, 4}},
        {"a bend within the tolerance", {0, 1, 2}, {0.0f, 0.00005f, 0.0f}, {}, -1, {0, 2}},
        {"a spike stays", {0, 1, 2}, {0.0f, 0.0002f, 0.0f}, {}, -1, {0, 1, 2}},
        {"a straight run reaches its corner", {0, 1, 2, 3, 4, 5, 6},
         {0.0f, 0.001f, 0.002f, 0.003f, 0.004f, 0.005f, 0.0f}, {}, -1, {0, 5, 6}},
        {"a colour step keeps both sides", {0, 1, 2, 3, 4}, {}, {0.0f, 0.0f, 0.0f, 1.0f, 1.0f}, -1, {0, 2, 3, 4}},
        {"a colour ramp", {0, 1, 2, 3}, {}, {0.0f, 0.1f, 0.2f, 0.3f}, -1, {0, 3}},
        {"uneven pairs, straight by angle", {0, 1, 5}, {0.0f, 0.001f, 0.005f}, {}, -1, {0, 2}},
        {"uneven pairs, straight by count", {0, 1, 5}, {0.0f, 0.0025f, 0.005f}, {}, -1, {0, 1, 2}},
        {"one pair", {7}, {0.0f}, {}, -1, {0}},
        {"no pairs", {}, {}, {}, -1, {}},
    };
    Case longest{"longer than the longest stretch", {}, {}, {}, -1, {0, 32, 39}};
    for (int k = 0; k < 40; ++k)
    {
        longest.pairs.push_back(k);
        longest.x.push_back(0.001f * static_cast<float>(k));
    }
    cases.push_back(longest);
    ASSERT_EQ(Builder::longest_straight, 32u);

    for (const auto& c : cases)
    {
        std::vector<KvGLVertex> corners;
        for (std::size_t p = 0; p < c.pairs.size(); ++p)
            for (int corner = 0; corner < 4; ++corner)
            {
                const float x = c.x.empty() || (c.bent >= 0 && corner != c.bent) ? 0.0f : c.x[p];
                const float red = c.red.empty() ? 0.5f : c.red[p];
                corners.push_back({x, 0.01f * static_cast<float>(c.pairs[p]), red, 0.2f, 0.3f});
            }
        std::vector<int> kept{99};
        Builder::dropStraightPairs(c.pairs, corners, 0.0001, 0.25f / 255.0f, kept);
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

// Zoom 50 on an 800-pixel picture: 7.5 um a row. At 30 mm with 158760
// samples a turn a sample is 1.19 um: six samples, three pairs a row. Each
// strip keeps pairs of its own vertices, at most one a row of its turn (the
// outermost, at 31 mm, spans the most rows); at zoom 800 (0.47 um a row)
// every sample stays.
TEST_F(KvScopeVertexBuilderTest, DenseSamplesKeepAtMostAPairOfTheirOwnVerticesPerRow)
{
    KvScopeGrooveSpec spec;
    spec.samples_per_revolution = 158760;
    spec.turns = 4;
    spec.start_radius = 31.0f;
    spec.pitch = 0.5f;
    auto groove = KV::Test::scopeGroove(spec);
    // Wall motion with a ripple a little faster than the rows.
    for (int i = 0; i < groove.getNumSamples(); ++i)
        groove.getWritePointer(KV::Data::KvGrooveBuffer::kLeft)[i] =
            0.01f * std::sin(static_cast<float>(i) * 0.005f) + 0.001f * std::sin(static_cast<float>(i) * 0.9f);
    groove.processRadius(0, groove.getNumSamples());
    const int position = 2 * 158760;
    const double outermost_sample_mm = 31.0 * builder_two_pi / 158760;

    for (const float zoom : {50.0f, 800.0f})
    {
        Builder::Frame full;
        Builder::Frame reduced;
        ASSERT_TRUE(Builder::build(groove, position, zoom, 1.0, KvAnalysisParameter::Width, m_map, full));
        ASSERT_TRUE(Builder::build(groove, position, zoom, 1.0, KvAnalysisParameter::Width, m_map, reduced, 800));
        ASSERT_EQ(full.turn_count, reduced.turn_count) << zoom;
        ASSERT_EQ(reduced.strip_counts.size(), 2u * static_cast<std::size_t>(reduced.turn_count)) << zoom;
        const double rows_per_strip = full.strip_length * outermost_sample_mm / (300.0 / zoom / 800.0);
        for (std::size_t k = 0; k < reduced.strip_counts.size(); ++k)
        {
            const int count = reduced.strip_counts[k];
            EXPECT_EQ(count % 2, 0);
            EXPECT_EQ(reduced.strip_firsts[k], k == 0 ? 0 : reduced.strip_firsts[k - 1] + reduced.strip_counts[k - 1]);
            EXPECT_EQ(full.strip_counts[k], full.strip_length) << k;
            if (zoom == 800.0f)
                EXPECT_EQ(count, full.strip_counts[k]) << k;
            else
                EXPECT_LE(count, 2 * (static_cast<int>(rows_per_strip) + 2)) << k;
            // A subsequence of the full strip, pair by pair.
            const auto* from = full.vertices.data() + full.strip_firsts[k];
            const auto* to = from + full.strip_counts[k];
            const auto* v = reduced.vertices.data() + reduced.strip_firsts[k];
            for (int p = 0; p < count; p += 2, from += 2)
            {
                while (from < to && std::memcmp(from, v + p, 2 * sizeof(KvGLVertex)) != 0)
                    from += 2;
                ASSERT_LT(from, to) << "strip " << k << ", pair " << p / 2 << ", zoom " << zoom;
            }
        }
        if (zoom == 50.0f)
            EXPECT_LT(reduced.vertices.size() * 3, full.vertices.size());
        else
            EXPECT_EQ(reduced.vertices.size(), full.vertices.size());
    }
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
// A picture of many turns is built in blocks of turns on several threads
// (150 turns of some 1830 pairs here): the strips come in turn order, each
// turn's two strips a full strip long and one pitch (0.01 mm) inside the
// turn before at the same angle, also after a build of fewer turns.
TEST_F(KvScopeVertexBuilderTest, ManyTurnsComeInTurnOrder)
{
    const auto groove = KV::Test::scopeGroove({20000, 150, 6.0f, 0.01f, 0.02f, 0.0f, 0.0f, 0, 44100.0});
    for (const int turn : {75, 149, 75})
    {
        ASSERT_TRUE(build(groove, turn * 20000, KvAnalysisParameter::Width, 50.0f)) << turn;
        const auto turns = static_cast<std::size_t>(m_frame.turn_count);
        ASSERT_GE(turns * static_cast<std::size_t>(m_frame.strip_length / 2), 200000u / (turn == 75 ? 1u : 2u));
        ASSERT_EQ(m_frame.strip_counts.size(), 2 * turns);
        ASSERT_EQ(m_frame.vertices.size(), 2 * turns * static_cast<std::size_t>(m_frame.strip_length));
        for (std::size_t k = 0; k < 2 * turns; ++k)
        {
            ASSERT_EQ(m_frame.strip_counts[k], m_frame.strip_length) << k;
            ASSERT_EQ(m_frame.strip_firsts[k], static_cast<int>(k) * m_frame.strip_length) << k;
        }
        // The inner strip's first centre vertex, turn by turn.
        auto centreRadius = [&](std::size_t t)
        {
            const auto& v = m_frame.vertices[static_cast<std::size_t>(m_frame.strip_firsts[2 * t]) + 1];
            return std::hypot(static_cast<double>(v.x), static_cast<double>(v.y));
        };
        // Turn 0's first vertices lie before the groove, at its start.
        for (std::size_t t = 0; t + 1 < turns; ++t)
        {
            if (m_frame.first_turn + static_cast<int>(t) > 0)
            {
                ASSERT_NEAR(centreRadius(t) - centreRadius(t + 1), 0.01, 1e-4) << turn << ": turn " << t;
            }
        }
    }
}
} // namespace
