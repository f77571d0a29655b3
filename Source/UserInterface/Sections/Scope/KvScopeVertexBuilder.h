#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "Components/ProjectData/Issues/KvAnalysisParameter.h"
#include "UserInterface/Sections/Record/KvGLVertex.h"

namespace KV::Data
{
class KvGrooveBuffer;
}

namespace KV::UI
{
class KvColourMap;

// Builds the triangle strips of the groove scope: the turns around the play
// position, each as an inner and an outer strip of the same angular window.
// Where samples lie closer together than the picture's pixel rows, a turn
// keeps at most one pair of samples a row, and of those only the pairs that
// do not lie on the straight line between the pairs kept around them: the
// software GL's time goes with the vertices. Free of GL, so the geometry can
// be checked on its own.
class KvScopeVertexBuilder
{
public:
    // What one build leaves for drawing; kept from build to build for the
    // hysteresis of the strip length.
    struct Frame
    {
        std::vector<KvGLVertex> vertices;
        // Where each strip starts in `vertices` and how many vertices it has.
        std::vector<int> strip_firsts;
        std::vector<int> strip_counts;
        double play_angle = 0.0;
        double play_radius = 0.0;
        int strip_length = 300;
        int turn_count = 10;
        int first_turn = 0;
        // The strip layout (turn count or strip length) changed: the GL
        // buffer has to be made anew.
        bool layout_changed = false;
        // The cosine and sine of each angle of the window, kept to reuse their memory.
        std::vector<double> cosines;
        std::vector<double> sines;
        // The sine of each pair's angle from the play position.
        std::vector<double> pair_sines;
        // Reused memory of each block of turns, built in parallel: the
        // pairs' places across the rows, the pairs kept and the block's
        // vertices and strip lengths (its vertices only grow, so a build
        // does not clear them).
        struct Block
        {
            std::vector<double> pair_rows;
            std::vector<int> row_pairs;
            std::vector<KvGLVertex> corners;
            std::vector<int> kept_pairs;
            std::vector<KvGLVertex> vertices;
            std::size_t used = 0;
            std::vector<int> counts;
        };
        std::vector<Block> blocks;
    };

    static constexpr double unzoomed_half_height = 150.0;
    // How far, in pixels, a left-out vertex may lie from the line drawn
    // instead, and how far its colour (0 to 1) from the colour drawn there:
    // an eighth of a pixel, half a step of an 8-bit channel.
    static constexpr double straight_tolerance = 0.125;
    static constexpr float colour_tolerance = 0.5f / 255.0f;
    // Pairs a straight stretch may span at most.
    static constexpr std::size_t longest_straight = 32;
    // Turns built together on one thread, and the pairs (turns times pairs
    // a strip) from which a build uses several threads.
    static constexpr int turns_per_block = 4;
    static constexpr double parallel_pairs = 20000.0;

    // play_position: samples from the start of the side's audio; aspect:
    // width / height of the picture; picture_height: its height in pixels
    // (0: every sample is drawn). False when nothing could be built (empty
    // groove, no revolution length, zoom or radius that give no window); the
    // frame is then unchanged.
    static bool build(const KV::Data::KvGrooveBuffer& groove, int play_position, float zoom_factor, double aspect,
                      KV::Data::KvAnalysisParameter parameter, const KvColourMap& colour_map, Frame& frame,
                      int picture_height = 0);

    // A strip alternates edge and centre vertices, so it is thinned in pairs
    // of consecutive samples. rows: each pair's place across the pixel rows
    // (row r spans r to r + 1, its centre line at r + 0.5), in strip order.
    // Keeps the first and last pair (the strip's ends) and, of the other
    // pairs on one row, the one nearest the row's centre line (the first of
    // two as near), so every pair of a row that holds one; kept: their
    // indices in order.
    static void keepPairsPerRow(std::span<const double> rows, std::vector<int>& kept);

    // pairs: pair indices of a strip in order (their angles are linear in
    // them); corners: the four vertices of each (inner strip's two, outer
    // strip's two). Keeps the first and last pair and, from each kept pair
    // on, the furthest pair it finds (at most longest_straight on) with every
    // pair in between on the straight lines between the two, within
    // tolerance_mm and colour_tolerance; kept: indices into `pairs`.
    static void dropStraightPairs(std::span<const int> pairs, std::span<const KvGLVertex> corners,
                                  double tolerance_mm, float colour_tolerance, std::vector<int>& kept);

    // The strip length for a window of `samples` samples (L), or the current
    // one while it lies within L + 20 … L + 120.
    static int stripLengthFor(int samples, int current);
};
} // namespace KV::UI
