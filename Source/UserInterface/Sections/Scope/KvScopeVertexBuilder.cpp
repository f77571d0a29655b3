#include "UserInterface/Sections/Scope/KvScopeVertexBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "UserInterface/Appearance/KvColourMap.h"

namespace KV::UI
{
using KV::Data::KvAnalysisParameter;

namespace
{
constexpr double scope_two_pi = 6.283185307179586;

enum class ScopeStripSide
{
    Inner,
    Outer
};

KvColourMap::RgbColour scopeVertexColour(const KV::Data::KvGrooveBuffer& groove, int s, int n, int spr,
                                         KvAnalysisParameter parameter, const KvColourMap& map, ScopeStripSide side)
{
    const float w = groove.getWidth(s);
    if (!(w > 0.0f))
        return {};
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
    if (current >= samples + 20 && current <= samples + 120)
        return current;
    return samples % 2 == 0 ? samples + 20 : samples + 21;
}

bool KvScopeVertexBuilder::build(const KV::Data::KvGrooveBuffer& groove, int play_position, float zoom_factor,
                                 double aspect, KvAnalysisParameter parameter, const KvColourMap& colour_map,
                                 Frame& frame)
{
    const int n = groove.getNumSamples();
    const int spr = groove.samples_per_revolution;
    if (n <= 0 || spr <= 0 || !(zoom_factor > 0.0f) || !std::isfinite(zoom_factor) || !std::isfinite(aspect))
        return false;

    const std::int64_t g = static_cast<std::int64_t>(play_position) + groove.audio_start_sample;
    const double step = scope_two_pi / spr;
    const int c = g <= 0 ? 0 : (g >= n ? n - 1 : static_cast<int>(g));
    const double play_radius = groove.getRadius(c);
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
        for (std::int64_t s = static_cast<std::int64_t>(turn) * spr; s > 0; s -= spr)
        {
            if (groove.getRadius(static_cast<int>(s)) > play_radius + half_width)
                break;
            --first;
        }
        last = turn;
        for (std::int64_t s = static_cast<std::int64_t>(turn) * spr; s < n; s += spr)
        {
            if (play_radius - half_width > groove.getRadius(static_cast<int>(s)))
                break;
            ++last;
        }
    }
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
    frame.vertices.assign(2 * static_cast<std::size_t>(frame.turn_count) * static_cast<std::size_t>(strip),
                          KvGLVertex{});
    const double inner_start = groove.getRadiusLeftEdge(0);
    const double outer_start = groove.getRadiusRightEdge(0);
    const double inner_end = groove.getRadiusLeftEdge(n - 1);
    const double outer_end = groove.getRadiusRightEdge(n - 1);
    const double end_angle = static_cast<double>(n) * step;
    auto centreShade = [&](KvColourMap::RgbColour colour, int s)
    {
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
        const double angle = (pos - half + static_cast<int>(k)) * step;
        frame.cosines[k] = std::cos(angle);
        frame.sines[k] = std::sin(angle);
    }
    auto directed = [&](double radius, int i, KvColourMap::RgbColour colour)
    {
        const auto k = static_cast<std::size_t>(i - (pos - half));
        return scopeVertex(radius, frame.cosines[k], frame.sines[k], colour);
    };

    auto* out = frame.vertices.data();
    for (int j = first; j < last; ++j)
    {
        const std::int64_t base = static_cast<std::int64_t>(j) * spr;
        for (int i = pos - half; i <= pos + half - 1; ++i)
        {
            const std::int64_t s = base + i;
            if (s <= 0)
                *out++ = scopeVertex(inner_start, 0.0, {});
            else if (s >= n)
                *out++ = scopeVertex(inner_end, end_angle, {});
            else
            {
                const int k = static_cast<int>(s);
                const auto colour = scopeVertexColour(groove, k, n, spr, parameter, colour_map, ScopeStripSide::Inner);
                const bool edge = std::abs(i) % 2 == 0;
                const double left = groove.getRadiusLeftEdge(k);
                const double radius = edge ? left : (left + groove.getRadiusRightEdge(k)) / 2.0;
                *out++ = directed(radius, i, edge ? colour : centreShade(colour, k));
            }
        }
        for (int i = pos + half - 1; i >= pos - half; --i)
        {
            const std::int64_t s = base + i;
            if (s <= 0)
                *out++ = scopeVertex(outer_start, 0.0, {});
            else if (s >= n)
                *out++ = scopeVertex(outer_end, end_angle, {});
            else
            {
                const int k = static_cast<int>(s);
                const auto colour = scopeVertexColour(groove, k, n, spr, parameter, colour_map, ScopeStripSide::Outer);
                const bool edge = std::abs(i) % 2 == 1;
                const double right = groove.getRadiusRightEdge(k);
                const double radius = edge ? right : (groove.getRadiusLeftEdge(k) + right) / 2.0;
                *out++ = directed(radius, i, edge ? colour : centreShade(colour, k));
            }
        }
    }
    return true;
}
} // namespace KV::UI
