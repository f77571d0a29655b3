#pragma once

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
// Free of GL, so the geometry can be checked on its own.
class KvScopeVertexBuilder
{
public:
    // What one build leaves for drawing; kept from build to build for the
    // hysteresis of the strip length.
    struct Frame
    {
        std::vector<KvGLVertex> vertices;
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
    };

    static constexpr double unzoomed_half_height = 150.0;

    // play_position: samples from the start of the side's audio; aspect:
    // width / height of the picture. False when nothing could be built (empty
    // groove, no revolution length, zoom or radius that give no window); the
    // frame is then unchanged.
    static bool build(const KV::Data::KvGrooveBuffer& groove, int play_position, float zoom_factor, double aspect,
                      KV::Data::KvAnalysisParameter parameter, const KvColourMap& colour_map, Frame& frame);

    // The strip length for a window of `samples` samples (L), or the current
    // one while it lies within L + 20 … L + 120.
    static int stripLengthFor(int samples, int current);
};
} // namespace KV::UI
