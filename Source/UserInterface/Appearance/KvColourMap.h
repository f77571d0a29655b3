#pragma once

#include <memory>
#include <vector>

#include "Components/ProjectData/Issues/KvAnalysisParameter.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"
#include "UserInterface/Common/KvBusyProjectRetry.h"

namespace KV::ProjectHandling
{
class KvProjectDataAccessInterface;
}

namespace KV::UI
{
// Analysis values of the groove to display colours: one table per analysis
// parameter along a blue-green-red gradient, the red end at the critical
// value. Ranges come from the analysis settings' warning thresholds and the
// basic width; the tables are built again on every AnalysisSettingsChanged.
// Message thread only; a lookup is constant time and allocates nothing.
class KvColourMap : public KV::Messaging::KvMessageListener<KvColourMap>
{
public:
    using AnalysisSettingsChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::AnalysisSettingsChanged,
                                 KV::Messaging::KvMessagePayloadSettingsChanged>;

    // Plain channels 0 to 1, the form the renderers hand to OpenGL.
    struct RgbColour
    {
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
    };

    KvColourMap();
    ~KvColourMap() override;

    KvColourMap(const KvColourMap&) = delete;
    KvColourMap& operator=(const KvColourMap&) = delete;

    // Widths and depths in millimetres, velocities in centimetres per second.
    // NaN and -infinity give the first entry, +infinity the last; an empty
    // table (the first try-lock failed) gives the low colour.
    RgbColour getWidthColour(float value) const;
    RgbColour getDepthColour(float value) const;
    RgbColour getLandColour(float value) const;
    RgbColour getVelocityColour(float value) const;

    // The table of one parameter, as the lookups use it (legends, tests).
    const std::vector<RgbColour>& getTable(KV::Data::KvAnalysisParameter parameter) const;

    // Reads the ranges under a read try-lock (or the lock this thread holds)
    // and builds all four tables; a failed try-lock keeps what was there and
    // tries again a moment later on the message thread (KvBusyProjectRetry).
    void generateMaps();
    void generateWidthMap();
    void generateDepthMap();
    void generateLandMap();
    void generateVelocityMap();

    RgbColour getGradientColour(float t) const;

    void handleMessageAnalysisSettingsChanged(const AnalysisSettingsChangedMessage& message);

private:
    void readRanges(const KV::ProjectHandling::KvProjectDataAccessInterface& access);
    // Fills the table from min to max; `falling` puts the high colour at min.
    void buildMap(std::vector<RgbColour>& map, double min, double max, bool falling) const;
    RgbColour lookup(const std::vector<RgbColour>& map, double min, double max, float value) const;

    double m_width_min = 0.0;
    double m_width_max = 0.0;
    double m_depth_min = 0.0;
    double m_depth_max = 0.0;
    double m_velocity_min = 0.0;
    double m_velocity_max = 0.0;
    double m_land_min = 0.0;
    double m_land_max = 0.0;
    RgbColour m_colour_low;
    RgbColour m_colour_mid;
    RgbColour m_colour_high;
    float m_split = 0.5f;
    int m_steps = 1024;
    std::vector<RgbColour> m_width_map;
    std::vector<RgbColour> m_velocity_map;
    std::vector<RgbColour> m_depth_map;
    std::vector<RgbColour> m_land_map;
    // A read of the ranges that found the project busy is tried again.
    KvBusyProjectRetry m_busy_retry;
};
} // namespace KV::UI
