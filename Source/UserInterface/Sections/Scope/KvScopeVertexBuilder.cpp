/*
 * Turns the groove around the play position into coloured triangle strips, two for each visible
 * turn. build() first works out which turns and how many samples fit the picture, then prepares
 * the directions shared by all turns, and then builds the turns in blocks that can run on several
 * threads. Where samples lie closer than pixel rows, keepPairsPerRow() thins the pairs and
 * dropStraightPairs() removes those on straight stretches. The blocks are finally joined in turn
 * order, with the first vertex and length of each strip. The frame is reused between calls: its
 * buffers and its last strip length feed the next build.
 */
#include "UserInterface/Sections/Scope/KvScopeVertexBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "Infrastructure/Threading/KvParallelChunks.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "UserInterface/Appearance/KvColourMap.h"

namespace KV::UI
{
using KV::Data::KvAnalysisParameter;

namespace
{
constexpr double scope_two_pi = 6.283185307179586;

// Tells a turn's two strips apart. The side picks the edge radius, which positions lie on the
// edge, and the neighbour or channel that colours land and velocity.
enum class ScopeStripSide
{
    Inner,
    Outer
};

KvColourMap::RgbColour scopeVertexColour(const KV::Data::KvGrooveBuffer& groove, int s, int n, int spr,
                                         KvAnalysisParameter parameter, const KvColourMap& map, ScopeStripSide side)
{
    // The negated comparison also catches a NaN width, so a sample without a usable groove gets
    // the default colour.
    const float w = groove.getWidth(s);
    if (!(w > 0.0f))
        return {};
    // The first and last turns have no neighbour on one side. An infinite land stands for that, so
    // the colour map sees a very wide land instead of a read past the groove.
    constexpr float no_neighbour = std::numeric_limits<float>::infinity();
    switch (parameter)
    {
        case KvAnalysisParameter::Width: return map.getWidthColour(w);
        case KvAnalysisParameter::Depth: return map.getDepthColour(w * 0.5f);
        case KvAnalysisParameter::Land:
            if (side == ScopeStripSide::Inner)
                return map.getLandColour(static_cast<std::int64_t>(s) + spr < n ? groove.getLandHubwards(s)
                                                                                : no_neighbour);
            return map.getLandColour(s > spr ? groove.getLandRimwards(s) : no_neighbour);
        case KvAnalysisParameter::Velocity:
            return map.getVelocityColour(side == ScopeStripSide::Inner ? groove.getStylusVelocityLeft(s)
                                                                       : groove.getStylusVelocityRight(s));
        default: return {};
    }
}

KvGLVertex scopeVertex(double radius, double angle, KvColourMap::RgbColour colour)
{
    return {static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)), colour.r,
            colour.g, colour.b};
}

// The same vertex from a direction worked out before.
KvGLVertex scopeVertex(double radius, double cosine, double sine, KvColourMap::RgbColour colour)
{
    return {static_cast<float>(radius * cosine), static_cast<float>(radius * sine), colour.r, colour.g, colour.b};
}
} // namespace

int KvScopeVertexBuilder::stripLengthFor(int samples, int current)
{
    // Keeps the present length while it leaves 20 to 120 samples to spare, so that small radius
    // changes do not alter the layout with each frame. A length of 720 serves 600 to 700 samples;
    // 701 asks for 722 and 599 for 620. New lengths are even, because the strip is built from
    // pairs.
    if (current >= samples + 20 && current <= samples + 120)
        return current;
    return samples % 2 == 0 ? samples + 20 : samples + 21;
}

// Keeps one pair for each run of neighbours on the same pixel row, the one nearest the row's
// middle, plus the first and last pair. Rows 0.1, 0.3, 0.6, 1.2, 1.45, 2.9 keep the indexes 0, 2,
// 4 and 5. On a tie the earlier pair stays.
void KvScopeVertexBuilder::keepPairsPerRow(std::span<const double> rows, std::vector<int>& kept)
{
    kept.clear();
    if (rows.empty())
        return;
    // The strip's ends stay where they are.
    kept.push_back(0);
    std::size_t k = 1;
    while (k + 1 < rows.size())
    {
        const double row = std::floor(rows[k]);
        std::size_t best = k;
        double best_distance = std::abs(rows[k] - row - 0.5);
        std::size_t next = k + 1;
        // The bound leaves the last pair out of the run, as it is added on its own after the loop
        // and would otherwise appear twice.
        for (; next + 1 < rows.size() && std::floor(rows[next]) == row; ++next)
        {
            const double distance = std::abs(rows[next] - row - 0.5);
            if (distance < best_distance)
            {
                best = next;
                best_distance = distance;
            }
        }
        kept.push_back(static_cast<int>(best));
        k = next;
    }
    // With a single pair the first is also the last and must not be kept again.
    if (rows.size() > 1)
        kept.push_back(static_cast<int>(rows.size() - 1));
}

// Drops pairs that a straight line between their neighbours replaces within the tolerances of
// place and colour. The results are indexes into pairs, not pair numbers, so the caller can use
// them directly on corners. Corners that do not come four to a pair give an empty result.
void KvScopeVertexBuilder::dropStraightPairs(std::span<const int> pairs, std::span<const KvGLVertex> corners,
                                             double tolerance_mm, float colour_tolerance, std::vector<int>& kept)
{
    kept.clear();
    if (pairs.empty() || corners.size() != 4 * pairs.size())
        return;
    // Pair p's vertices against the lines from pair a's to pair b's, at p's
    // angle between theirs.
    auto straight = [&](std::size_t a, std::size_t b)
    {
        const double span = pairs[b] - pairs[a];
        for (std::size_t p = a + 1; p < b; ++p)
        {
            // The share of the way comes from the pair numbers, because the thinned pairs are
            // unevenly spaced: among 10, 14 and 20 the middle one lies at 0.4, not at 0.5.
            const double t = (pairs[p] - pairs[a]) / span;
            for (std::size_t c = 0; c < 4; ++c)
            {
                const auto& from = corners[4 * a + c];
                const auto& to = corners[4 * b + c];
                const auto& at = corners[4 * p + c];
                const double dx = from.x + t * (to.x - from.x) - at.x;
                const double dy = from.y + t * (to.y - from.y) - at.y;
                // Squares are compared to spare a root for each corner.
                if (dx * dx + dy * dy > tolerance_mm * tolerance_mm)
                    return false;
                const auto off = [t](float u, float v, float w) { return std::abs(u + t * (v - u) - w); };
                if (off(from.red, to.red, at.red) > colour_tolerance
                    || off(from.green, to.green, at.green) > colour_tolerance
                    || off(from.blue, to.blue, at.blue) > colour_tolerance)
                    return false;
            }
        }
        return true;
    };
    // Each stretch reaches as far as its inner pairs lie on its ends' lines,
    // but no further than the longest stretch, so it never spans much of the
    // arc. Its end is sought by doubling, then halving: a straight strip
    // costs few checks.
    kept.push_back(0);
    const std::size_t last = pairs.size() - 1;
    for (std::size_t a = 0; a < last;)
    {
        const std::size_t furthest = std::min(a + longest_straight, last);
        // The next pair has nothing in between, so it is reachable without a check, and each round
        // moves on by at least one. From here good is a reachable end and bad one that failed or
        // lies beyond the limit.
        std::size_t good = a + 1;
        std::size_t bad = furthest + 1;
        for (std::size_t reach = 2; good < furthest; reach *= 2)
        {
            const std::size_t b = std::min(a + reach, furthest);
            if (!straight(a, b))
            {
                bad = b;
                break;
            }
            good = b;
        }
        // Example from pair 0 with a limit of 12 and straight up to 5: doubling accepts 2 and 4
        // and fails at 8, then halving fails at 6 and accepts 5. An end is kept only after its own
        // check, unless it is the direct neighbour.
        while (bad - good > 1)
        {
            const std::size_t middle = good + (bad - good) / 2;
            if (straight(a, middle))
                good = middle;
            else
                bad = middle;
        }
        kept.push_back(static_cast<int>(good));
        a = good;
    }
}

// Returns false before the frame is touched when the input gives no usable picture. True can still
// mean a frame without strips, when the play position lies outside the groove.
bool KvScopeVertexBuilder::build(const KV::Data::KvGrooveBuffer& groove, int play_position, float zoom_factor,
                                 double aspect, KvAnalysisParameter parameter, const KvColourMap& colour_map,
                                 Frame& frame, int picture_height)
{
    const int n = groove.getNumSamples();
    const int spr = groove.samples_per_revolution;
    if (n <= 0 || spr <= 0 || !(zoom_factor > 0.0f) || !std::isfinite(zoom_factor) || !std::isfinite(aspect))
        return false;

    // The sum is formed in 64 bits so that it cannot overflow. The index c is held within the
    // groove, so that a radius can be read even for a position outside it.
    const std::int64_t g = static_cast<std::int64_t>(play_position) + groove.audio_start_sample;
    const double step = scope_two_pi / spr;
    const int c = g <= 0 ? 0 : (g >= n ? n - 1 : static_cast<int>(g));
    const double play_radius = groove.getRadius(c);
    // The number of samples along the picture's height: the visible height in mm divided by the
    // arc between two samples. With 86400 samples per turn, a radius of 100 mm and a visible
    // height of 2 mm, the arc is 0.00727 mm and the window about 275 samples, which gives a new
    // strip of 296.
    const double window = 2.0 * unzoomed_half_height / zoom_factor / (play_radius * step);
    // A zero or broken radius would ask for an endless window.
    if (!(play_radius * step > 0.0) || !std::isfinite(play_radius * step) || !(window < 1.0e8))
        return false;

    frame.play_angle = std::fmod(c * step, scope_two_pi);
    frame.play_radius = play_radius;
    frame.layout_changed = false;

    // A position outside the groove (a stale groove) shows no turns.
    int first = 0;
    int last = 0;
    int pos = 0;
    if (g >= 0 && g < n)
    {
        const int turn = static_cast<int>(g / spr);
        pos = static_cast<int>(g % spr);
        const double half_width = unzoomed_half_height * aspect / zoom_factor;
        first = turn;
        // Walks rimwards. If the start of a turn is in view, the end of the turn before it adjoins
        // it and is taken in too, so first may be a turn whose own start is outside the picture.
        for (std::int64_t s = static_cast<std::int64_t>(turn) * spr; s > 0; s -= spr)
        {
            if (groove.getRadius(static_cast<int>(s)) > play_radius + half_width)
                break;
            --first;
        }
        last = turn;
        // Walks hubwards and leaves last one past the final visible turn. With turn 5 playing and
        // turn 6 also starting in view but not 7, last becomes 7.
        for (std::int64_t s = static_cast<std::int64_t>(turn) * spr; s < n; s += spr)
        {
            if (play_radius - half_width > groove.getRadius(static_cast<int>(s)))
                break;
            ++last;
        }
    }
    // Only the number of turns and the strip length count as layout. A shift to other turns with
    // the same number leaves the flag alone.
    if (last - first != frame.turn_count)
    {
        frame.turn_count = last - first;
        frame.layout_changed = true;
    }
    frame.first_turn = first;

    const int length = stripLengthFor(static_cast<int>(std::lround(window)), frame.strip_length);
    if (length != frame.strip_length)
    {
        frame.strip_length = length;
        frame.layout_changed = true;
    }

    const int strip = frame.strip_length;
    const int half = strip / 2;
    // Positions before the first or after the last sample all collapse onto these end points.
    // Strips keep their full number of vertices that way, and the surplus triangles have no area.
    const double inner_start = groove.getRadiusLeftEdge(0);
    const double outer_start = groove.getRadiusRightEdge(0);
    const double inner_end = groove.getRadiusLeftEdge(n - 1);
    const double outer_end = groove.getRadiusRightEdge(n - 1);
    const double end_angle = static_cast<double>(n) * step;
    auto centreShade = [&](KvColourMap::RgbColour colour, int s)
    {
        // Darkens the centre line by groove width: 0.04 mm halves the colour, and from 0.048 mm on
        // the factor stays at 0.4.
        const float factor = std::max(1.0f - groove.getWidth(s) / 0.08f, 0.4f);
        return KvColourMap::RgbColour{colour.r * factor, colour.g * factor, colour.b * factor};
    };

    // Every turn uses the same angles: their cosines and sines once per build,
    // not once per vertex.
    const std::size_t span = 2 * static_cast<std::size_t>(half);
    frame.cosines.resize(span);
    frame.sines.resize(span);
    for (std::size_t k = 0; k < span; ++k)
    {
        // Taken from the position within the turn, without the whole turns before it, since those
        // do not change the direction.
        const double angle = (pos - half + static_cast<int>(k)) * step;
        frame.cosines[k] = std::cos(angle);
        frame.sines[k] = std::sin(angle);
    }
    auto directed = [&](double radius, int i, KvColourMap::RgbColour colour)
    {
        // Strip positions may be negative, so the first one, pos - half, is subtracted to get an
        // index from 0 to span - 1.
        const auto k = static_cast<std::size_t>(i - (pos - half));
        return scopeVertex(radius, frame.cosines[k], frame.sines[k], colour);
    };
    // The inner strip runs from the hubward edge to the centre line, the
    // outer one from the centre line to the rimward edge.
    auto stripVertex = [&](ScopeStripSide side, std::int64_t base, int i)
    {
        const bool inner = side == ScopeStripSide::Inner;
        const std::int64_t s = base + i;
        if (s <= 0)
            return scopeVertex(inner ? inner_start : outer_start, 0.0, {});
        if (s >= n)
            return scopeVertex(inner ? inner_end : outer_end, end_angle, {});
        const int k = static_cast<int>(s);
        const auto colour = scopeVertexColour(groove, k, n, spr, parameter, colour_map, side);
        // Neighbouring positions alternate between edge and centre line, which makes the zigzag of
        // a triangle strip; the two strips do so in opposite step. The absolute value is needed
        // because the remainder of a negative odd number is -1 in C++. The role hangs on the
        // position in the turn, so it does not flicker while the play position moves along the
        // turn.
        const bool edge = std::abs(i) % 2 == (inner ? 0 : 1);
        const double left = groove.getRadiusLeftEdge(k);
        const double right = groove.getRadiusRightEdge(k);
        const double radius = edge ? (inner ? left : right) : (left + right) / 2.0;
        return directed(radius, i, edge ? colour : centreShade(colour, k));
    };

    // Pair m holds the strip positions pos - half + 2m and the one after; its
    // place on the picture's rows is taken at its middle, with the turn's
    // radius at the play angle (the rows run along the groove there). Turns
    // whose samples lie further apart than the rows keep every pair.
    const double pixel_mm = 2.0 * unzoomed_half_height / zoom_factor / picture_height;
    const bool reduce = picture_height > 0 && std::isfinite(pixel_mm) && pixel_mm > 0.0;
    const std::size_t pairs = static_cast<std::size_t>(half);
    frame.pair_sines.resize(pairs);
    for (std::size_t m = 0; m < pairs; ++m)
        frame.pair_sines[m] = std::sin((2.0 * static_cast<double>(m) + 0.5 - half) * step);

    // One turn's two strips into a block's vertices.
    auto buildTurn = [&](Frame::Block& block, int j)
    {
        const std::int64_t base = static_cast<std::int64_t>(j) * spr;
        // The first or last visible turn may not reach the play angle, so the sample is held
        // within the groove before its radius is read.
        const std::int64_t play_sample = std::clamp<std::int64_t>(base + pos, 0, n - 1);
        const double turn_radius = groove.getRadius(static_cast<int>(play_sample));
        // Decided for each turn, since the arc between samples shrinks with the radius. An arc of
        // 0.007 mm is thinned on rows of 0.02 mm, but not on rows of 0.005 mm.
        const bool thin = reduce && turn_radius * step < pixel_mm;
        if (thin)
        {
            // This is multiplied by a sine, so it gives rows per unit of sine: a radius of 100 mm
            // on rows of 0.02 mm gives 5000, and a sine of 0.001 lies 5 rows from the centre.
            const double rows_per_mm = turn_radius / pixel_mm;
            const double centre = picture_height / 2.0;
            block.pair_rows.resize(pairs);
            for (std::size_t m = 0; m < pairs; ++m)
                block.pair_rows[m] = centre + rows_per_mm * frame.pair_sines[m];
            keepPairsPerRow(block.pair_rows, block.row_pairs);
        }
        else
        {
            block.row_pairs.resize(pairs);
            for (std::size_t m = 0; m < pairs; ++m)
                block.row_pairs[m] = static_cast<int>(m);
        }
        // The four vertices of each pair: inner strip in order, outer strip
        // in its own (reversed) order.
        block.corners.resize(4 * block.row_pairs.size());
        auto* corner = block.corners.data();
        for (const int m : block.row_pairs)
        {
            const int i = pos - half + 2 * m;
            *corner++ = stripVertex(ScopeStripSide::Inner, base, i);
            *corner++ = stripVertex(ScopeStripSide::Inner, base, i + 1);
            *corner++ = stripVertex(ScopeStripSide::Outer, base, i + 1);
            *corner++ = stripVertex(ScopeStripSide::Outer, base, i);
        }
        // The position tolerance is given in pixels and converted to mm here, so it follows the
        // zoom.
        if (thin)
            dropStraightPairs(block.row_pairs, block.corners, straight_tolerance * pixel_mm, colour_tolerance,
                              block.kept_pairs);
        else
        {
            block.kept_pairs.resize(block.row_pairs.size());
            for (std::size_t k = 0; k < block.row_pairs.size(); ++k)
                block.kept_pairs[k] = static_cast<int>(k);
        }

        // Each kept pair gives two vertices to each of the two strips: 10 pairs make 20 per strip
        // and 40 for the turn.
        const std::size_t count = 2 * block.kept_pairs.size();
        // The buffer only grows here and used marks the valid part, so later builds can reuse the
        // memory.
        if (block.vertices.size() < block.used + 2 * count)
            block.vertices.resize(block.used + 2 * count);
        auto* out = block.vertices.data() + block.used;
        for (const int k : block.kept_pairs)
        {
            *out++ = block.corners[4 * static_cast<std::size_t>(k)];
            *out++ = block.corners[4 * static_cast<std::size_t>(k) + 1];
        }
        // The outer strip runs backwards through the pairs, and corners 2 and 3 are already stored
        // in reversed order within a pair, so its positions fall without a break.
        for (auto k = block.kept_pairs.rbegin(); k != block.kept_pairs.rend(); ++k)
        {
            *out++ = block.corners[4 * static_cast<std::size_t>(*k) + 2];
            *out++ = block.corners[4 * static_cast<std::size_t>(*k) + 3];
        }
        block.used += 2 * count;
        block.counts.push_back(static_cast<int>(count));
        block.counts.push_back(static_cast<int>(count));
    };

    // The turns are independent: blocks of them are built on several cores
    // (a 192 kHz groove at zoom 50 is some 140 turns of 700 pairs), then
    // joined in turn order.
    const int turns = last - first;
    // A small picture is quicker built on this thread alone than helper
    // threads are started.
    const int grain = static_cast<double>(turns) * static_cast<double>(pairs) < parallel_pairs
                          ? std::max(turns, 1)
                          : turns_per_block;
    // Rounds up: 140 turns at 8 to a block make 18 blocks, the last with 4 turns.
    const auto block_count = static_cast<std::size_t>((turns + grain - 1) / grain);
    // Done before the threads start, because they hold references into this vector. Blocks left
    // from a larger picture stay but are not read.
    if (frame.blocks.size() < block_count)
        frame.blocks.resize(block_count);
    KV::Threading::KvParallelChunks::run(turns, grain,
                                         [&](std::int64_t from, std::int64_t to, bool)
                                         {
                                             // The start of a chunk picks its block, so no two
                                             // chunks write to the same one. The groove, the
                                             // directions and the other shared values are only
                                             // read meanwhile.
                                             auto& block = frame.blocks[static_cast<std::size_t>(from / grain)];
                                             block.used = 0;
                                             block.counts.clear();
                                             for (auto t = from; t < to; ++t)
                                                 buildTurn(block, first + static_cast<int>(t));
                                         });

    std::size_t total = 0;
    for (std::size_t b = 0; b < block_count; ++b)
        total += frame.blocks[b].used;
    frame.vertices.resize(total);
    frame.strip_firsts.clear();
    frame.strip_counts.clear();
    std::size_t at = 0;
    for (std::size_t b = 0; b < block_count; ++b)
    {
        const auto& block = frame.blocks[b];
        // The copy goes to where the block's first strip begins; the loop below then moves on by
        // the counts, which add up to used.
        std::copy_n(block.vertices.data(), block.used, frame.vertices.data() + at);
        for (const int count : block.counts)
        {
            // Strip lengths of 20, 20, 18 and 18 give the starts 0, 20, 40 and 58.
            frame.strip_firsts.push_back(static_cast<int>(at));
            frame.strip_counts.push_back(count);
            at += static_cast<std::size_t>(count);
        }
    }
    return true;
}
} // namespace KV::UI
