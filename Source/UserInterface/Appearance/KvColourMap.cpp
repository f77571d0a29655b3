/*
 * Fills four colour tables from the project's warning thresholds and basic width, and answers
 * lookups from them. The constructor and each settings message call generateMaps, which gets
 * access to the project and passes it to readRanges; that sets each range and at once has buildMap
 * fill its table from the gradient. A lookup scales the value with the same range and step count,
 * so range, table and m_steps must change together.
 */
#include "UserInterface/Appearance/KvColourMap.h"

#include <JuceHeader.h>

#include <cmath>

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

namespace
{
KvColourMap::RgbColour colourFromBytes(int r, int g, int b)
{
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}
} // namespace

KvColourMap::KvColourMap()
    : m_colour_low(colourFromBytes(0, 64, 121)),
      m_colour_mid(colourFromBytes(93, 223, 125)),
      m_colour_high(colourFromBytes(228, 18, 83))
{
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvColourMap::handleMessageAnalysisSettingsChanged);
    generateMaps();
}

KvColourMap::~KvColourMap()
{
    stopListening();
}

void KvColourMap::handleMessageAnalysisSettingsChanged(const AnalysisSettingsChangedMessage&)
{
    generateMaps();
}

void KvColourMap::generateMaps()
{
    // A second lock on a thread that holds one would be refused.
    const AccessType held = KvProjectDataLock::getThreadAccessType();
    if (held != AccessType::Unknown)
    {
        readRanges(KvProjectDataLock::getAccessWithoutLocking(held));
        return;
    }
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
    {
        m_busy_retry.retryLater(KV_SOURCE_LOCATION, [this] { generateMaps(); });
        return;
    }
    readRanges(lock.getAccess());
}

void KvColourMap::readRanges(const KV::ProjectHandling::KvProjectDataAccessInterface& access)
{
    const auto& settings = access.getProjectSettingsConst();
    const auto& analysis = settings.m_analysis_settings;
    const auto& groove = settings.m_layout_settings.m_groove_settings;

    // For width the threshold is the lower end, so the table falls from the high colour there to
    // the low colour near the basic width.
    m_width_min = analysis.m_groove_width_warning_threshold.get().value();
    m_width_max = groove.m_basic_width.get().value();
    generateWidthMap();

    m_depth_max = analysis.m_groove_depth_warning_threshold.get().value();
    // Depth starts at half the basic width, for example 0.03 for a width of 0.06. If the threshold
    // is not above that, buildMap makes a single entry.
    m_depth_min = groove.m_basic_width.get().value() * 0.5;
    generateDepthMap();

    m_land_min = analysis.m_land_width_warning_threshold.get().value();
    // The land range ends at twice the threshold: with 0.02 it runs to 0.04, and a land of 0.03
    // gets the middle colour.
    m_land_max = analysis.m_land_width_warning_threshold.get().value() * 2.0;
    generateLandMap();

    m_velocity_min = 0.0;
    m_velocity_max = analysis.m_stylus_velocity_warning_threshold.get().value();
    generateVelocityMap();
}

void KvColourMap::buildMap(std::vector<RgbColour>& map, double min, double max, bool falling) const
{
    map.clear();
    // An empty or reversed range, or one with a NaN end, gets one entry in the high colour. This
    // avoids dividing by a zero span, and each lookup in that table then returns this colour.
    if (!(max > min))
    {
        map.push_back(getGradientColour(1.0f));
        return;
    }
    const double span = max - min;
    const double step = span / m_steps;
    double c = min;
    // Entry k stands for min + k * span / 1024, so max itself is normally left out. Rounding in
    // the repeated addition can change the number of entries slightly, which is why lookup takes
    // its limit from the table's size and not from m_steps.
    do
    {
        const double t = falling ? (max - c) / span : std::max(0.0, (c - min) / span);
        map.push_back(getGradientColour(static_cast<float>(t)));
        c += step;
    } while (max > c);
}

void KvColourMap::generateWidthMap()
{
    buildMap(m_width_map, m_width_min, m_width_max, true);
    KV_ASSERT(m_width_map.size() > 0);
}

void KvColourMap::generateDepthMap()
{
    buildMap(m_depth_map, m_depth_min, m_depth_max, false);
    KV_ASSERT(m_depth_map.size() > 0);
}

void KvColourMap::generateLandMap()
{
    buildMap(m_land_map, m_land_min, m_land_max, true);
    KV_ASSERT(m_land_map.size() > 0);
}

void KvColourMap::generateVelocityMap()
{
    buildMap(m_velocity_map, m_velocity_min, m_velocity_max, false);
    KV_ASSERT(m_velocity_map.size() > 0);
}

KvColourMap::RgbColour KvColourMap::getGradientColour(float t) const
{
    const auto blend = [](const RgbColour& from, const RgbColour& to, float f) {
        return RgbColour{from.r + f * (to.r - from.r), from.g + f * (to.g - from.g), from.b + f * (to.b - from.b)};
    };
    // Both halves meet at the middle colour when t is 0.5, and a t of 0.75 lies halfway from
    // middle to high. The constants 0.5 and 2 in the formulas fit a split at one half, so changing
    // m_split alone would make the gradient jump.
    if (t > m_split)
        return blend(m_colour_mid, m_colour_high, 2.0f * (t - 0.5f));
    return blend(m_colour_low, m_colour_mid, 2.0f * t);
}

KvColourMap::RgbColour KvColourMap::lookup(const std::vector<RgbColour>& map, double min, double max,
                                           float value) const
{
    if (map.empty())
        return m_colour_low;
    // For a range of 0 to 10, a value of 2.5 gives index 256, whose entry in a rising table lies
    // halfway between the low and middle colours.
    const double index = m_steps * (static_cast<double>(value) - min) / (max - min);
    // NaN and below the range: the first entry; beyond it (+infinity too):
    // the last. Only a finite index within the table is rounded.
    if (!(index >= 0.0) || std::isnan(value))
        return map.front();
    if (index >= static_cast<double>(map.size()))
        return map.back();
    // An index just under the size can round up to it: in a table of 1024 entries 1023.7 becomes
    // 1024, and the limit brings it back to 1023.
    const auto k = static_cast<std::size_t>(std::min(juce::roundToInt(index), static_cast<int>(map.size()) - 1));
    return map[k];
}

KvColourMap::RgbColour KvColourMap::getWidthColour(float value) const
{
    return lookup(m_width_map, m_width_min, m_width_max, value);
}

KvColourMap::RgbColour KvColourMap::getDepthColour(float value) const
{
    return lookup(m_depth_map, m_depth_min, m_depth_max, value);
}

KvColourMap::RgbColour KvColourMap::getLandColour(float value) const
{
    return lookup(m_land_map, m_land_min, m_land_max, value);
}

KvColourMap::RgbColour KvColourMap::getVelocityColour(float value) const
{
    return lookup(m_velocity_map, m_velocity_min, m_velocity_max, value);
}

// The reference outlives a rebuild but the entries do not, so callers must not keep pointers or
// iterators into the table across one. A parameter without its own case gets the velocity table.
const std::vector<KvColourMap::RgbColour>& KvColourMap::getTable(KV::Data::KvAnalysisParameter parameter) const
{
    switch (parameter)
    {
        case KV::Data::KvAnalysisParameter::Width: return m_width_map;
        case KV::Data::KvAnalysisParameter::Depth: return m_depth_map;
        case KV::Data::KvAnalysisParameter::Land: return m_land_map;
        default: return m_velocity_map;
    }
}
} // namespace KV::UI
