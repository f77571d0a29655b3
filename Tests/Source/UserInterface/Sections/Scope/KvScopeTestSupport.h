/*
 * Makes grooves whose channels are all constant, and writes grooves or display units into the
 * project data, so that scope tests can work out expected geometry by hand. A test fills a spec,
 * turns it into a buffer with scopeGroove, then passes that buffer on directly or installs it with
 * setSideGroove. Both setters go through editProject.
 */
#pragma once

#include <JuceHeader.h>

#include <functional>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "Source/UserInterface/Sections/Record/KvRecordTestSupport.h"

namespace KV::Test
{
// A plain spiral groove: constant pitch, depth and wall offsets, so that
// radius, width and land follow from the numbers by hand.
struct KvScopeGrooveSpec
{
    int samples_per_revolution = 1000;
    int turns = 8;
    float start_radius = 100.0f;
    float pitch = 0.3f;
    float depth = 0.02f;
    float left = 0.0f;
    float right = 0.0f;
    int audio_start = 0;
    double sample_rate = 44100.0;
};

inline KV::Data::KvGrooveBuffer scopeGroove(const KvScopeGrooveSpec& spec)
{
    const int n = spec.samples_per_revolution * spec.turns;
    KV::Data::KvGrooveBuffer groove(n);
    groove.samples_per_revolution = spec.samples_per_revolution;
    groove.start_radius = spec.start_radius;
    groove.sample_rate = spec.sample_rate;
    groove.audio_start_sample = spec.audio_start;
    // A later audio start shortens the audio, not the groove: 2500 of 8000 samples leaves 5500.
    groove.audio_sample_count = n - spec.audio_start;
    // The order must match the buffer's channel indices, because each value fills the channel at
    // its own place.
    const float values[KV::Data::KvGrooveBuffer::kNumChannels] = {spec.left, spec.right, spec.pitch, spec.depth};
    for (int c = 0; c < KV::Data::KvGrooveBuffer::kNumChannels; ++c)
        juce::FloatVectorOperations::fill(groove.getWritePointer(c), values[c], n);
    // Needs the filled channels and the start radius, so it runs last; the defaults lead from 100
    // mm to about 97.6 mm.
    groove.processRadius(0, n);
    return groove;
}

// Puts the groove on the current side.
inline void setSideGroove(const KV::Data::KvGrooveBuffer& groove)
{
    editProject([&](const KV::ProjectHandling::KvProjectDataAccess& access)
                { access.getCurrentSide().getGrooveBufferRef() = groove; });
}

inline void setDisplayUnits(bool metric)
{
    editProject(
        [&](const KV::ProjectHandling::KvProjectDataAccess& access)
        {
            access.getApplicationSettings().m_general_settings.m_display_units =
                metric ? KV::Data::KvDisplayUnits::Metric : KV::Data::KvDisplayUnits::Imperial;
        });
}
} // namespace KV::Test
