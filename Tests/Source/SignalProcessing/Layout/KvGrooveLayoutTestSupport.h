/*
 * Builds a known starting state for layout tests and runs the layout steps on it, turning a run
 * into a record that tests can check. SetUp writes the reference values into the project settings,
 * and a test may then change single items through layout() or settings(). A program made by
 * program() or silentProgram() goes to runSteps(), which leaves the groove in m_groove and returns
 * progress, error and used capacity. Settings must be changed before runSteps(), and the program
 * must come from the same fixture object, because its capacity callback writes to that object.
 */
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "SignalProcessing/Layout/KvGrooveLayoutProgram.h"
#include "SignalProcessing/Layout/KvGrooveLayoutSteps.h"
#include "SignalProcessing/Layout/KvGrooveLayoutVariant.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"

namespace KV::Test
{
// The layout settings every hand computation in these tests starts from,
// written into the fixture's project settings (ranges are not consulted, so
// a test can also write values the dialog would refuse).
struct KvReferenceLayout
{
    // The four diameters fall from the outer edge inwards, 297.6 > 292.1 > 120.6 > 106.0. Being
    // diameters, they give radial distances only after halving: the lead-in spans (297.6 - 292.1)
    // / 2 = 2.75.
    static constexpr double lead_in_start_diameter = 297.6;
    static constexpr double lead_in_end_diameter = 292.1;
    static constexpr double audio_end_diameter = 120.6;
    static constexpr double lock_out_diameter = 106.0;
    static constexpr double lead_in_pitch = 1.2;
    static constexpr double lead_out_pitch = 2.0;
    static constexpr double basic_width = 0.05;
    // Differs from basic_width by a factor of 1.5, so a result shows which of the two widths was
    // used.
    static constexpr double second_width = 0.075;
    static constexpr double min_land = 0.01;
    static constexpr double min_depth_reduction = 0.01;
    static constexpr double marker_pitch = 0.2;
    static constexpr double marker_time = 0.9;
    static constexpr double lead_in_revolutions = 3.0;
    static constexpr double peak_velocity = 8.0;
    static constexpr double input_sensitivity = -6.0;
};

// Sum of a linear ramp of `count` samples from `from` towards `to`,
// reaching `to` one sample after its end: sum of from + i (to - from) / count.
inline double rampSum(double from, double to, int count)
{
    // The offsets i / count add up to (count - 1) / 2. For from = 0, to = 4, count = 4 the samples
    // are 0, 1, 2, 3 and the formula gives 4 * 3 / 2 = 6. The count must be at least 1, since the
    // closed form does not give 0 for an empty ramp.
    return count * from + (to - from) * (count - 1) / 2.0;
}

// Writes a value straight into a settings item.
template <class Item, class Value>
void assign(Item& item, Value value)
{
    // The explicit conversion lets callers pass plain literals or enum values whatever type the
    // item stores.
    item.getRef() = typename Item::ValueType(value);
}

// A project, its settings at the reference values, and runs of the common
// layout steps with a job control object that records the progress and can
// raise its cancel request at a chosen progress value.
class KvGrooveLayoutTest : public KvProjectDataTestFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the reference settings are written through
        // m_handler, which it provides.
        KvProjectDataTestFixture::SetUp();
        applyReferenceSettings();
    }

    void TearDown() override
    {
        // The error handler is reached through a static call and so is not tied to this fixture;
        // clearing it keeps errors raised in one test out of the next.
        KV::ErrorHandling::KvErrorHandler::clearErrors(KV_SOURCE_LOCATION,
                                                        KV::ErrorHandling::KvErrorHandler::ClearingStrategy::All,
                                                        KV::ErrorHandling::KvError());
        KvProjectDataTestFixture::TearDown();
    }

    KV::Data::KvProjectSettings& settings() { return m_handler.getProjectSettings(); }
    KV::Data::KvLayoutSettings& layout() { return settings().m_layout_settings; }

    // Can be called again within a test to undo changes to the items listed here; other items keep
    // their values. Pitch automation is off and both offsets are zero, so a test that needs them
    // must set them itself.
    void applyReferenceSettings()
    {
        using R = KvReferenceLayout;
        auto& record = layout().m_record_settings;
        auto& groove = layout().m_groove_settings;
        auto& lathe = layout().m_lathe_settings;
        auto& control = layout().m_pitch_control_settings;
        assign(record.m_playback_speed, KV::Data::KvPlaybackSpeed::ThirtyThree);
        assign(record.m_lead_in_start_diameter, R::lead_in_start_diameter);
        assign(record.m_lead_in_end_diameter, R::lead_in_end_diameter);
        assign(record.m_audio_end_diameter, R::audio_end_diameter);
        assign(record.m_lock_out_diameter, R::lock_out_diameter);
        assign(groove.m_basic_width, R::basic_width);
        assign(groove.m_second_width, R::second_width);
        assign(groove.m_safety_groove, true);
        assign(groove.m_lead_in_pitch, R::lead_in_pitch);
        assign(groove.m_lead_in_second_width, true);
        assign(groove.m_lead_in_revolutions, R::lead_in_revolutions);
        assign(groove.m_marker_pitch, R::marker_pitch);
        assign(groove.m_marker_time, R::marker_time);
        assign(groove.m_marker_second_width, true);
        assign(groove.m_lead_out_pitch, R::lead_out_pitch);
        assign(groove.m_lead_out_second_width, true);
        assign(lathe.m_peak_velocity, R::peak_velocity);
        assign(lathe.m_input_sensitivity, R::input_sensitivity);
        assign(control.m_automation_enabled, false);
        assign(control.m_min_land, R::min_land);
        assign(control.m_min_depth_reduction, R::min_depth_reduction);
        assign(control.m_vertical_offset, 0.0);
        assign(control.m_lateral_offset, 0.0);
        auto& debug = settings().m_debug_settings;
        assign(debug.m_debug_bypass_pre_processing, false);
        assign(debug.m_debug_write_groove_fragment, false);
    }

    // What one run left behind. An empty error means no KvError was thrown, and a used_capacity of
    // -1 means the capacity callback was not called.
    struct Outcome
    {
        std::vector<int> progress;
        std::optional<KV::ErrorHandling::KvError> error;
        double used_capacity = -1.0;
    };

    // A program of tracks with the given audio (not owned) and no effects.
    KV::SignalProcessing::KvGrooveLayoutProgram program(const std::vector<const juce::AudioBuffer<float>*>& audio,
                                                        const std::vector<int>& sample_counts, int audio_sample_count)
    {
        KV::SignalProcessing::KvGrooveLayoutProgram result;
        // The length of sample_counts decides the number of tracks. Tracks beyond the end of audio
        // get a null buffer, so two counts with one buffer give one track with audio and one
        // without; surplus buffers are ignored.
        for (std::size_t i = 0; i < sample_counts.size(); ++i)
            result.tracks.push_back({i < audio.size() ? audio[i] : nullptr, sample_counts[i], nullptr});
        result.audio_sample_count = audio_sample_count;
        result.label = "A";
        // Captures the fixture, not a copy of the value, so the program must not outlive the test
        // object.
        result.set_used_capacity = [this](double value) { m_used_capacity = value; };
        return result;
    }

    // Silent tracks of the given lengths (no audio written at all).
    KV::SignalProcessing::KvGrooveLayoutProgram silentProgram(const std::vector<int>& sample_counts)
    {
        int total = 0;
        for (const int count : sample_counts)
            total += count;
        // Lengths of 100 and 50 give two tracks without buffers and a total of 150.
        return program({}, sample_counts, total);
    }

    // Runs on the calling thread and returns when the steps end, fail or stop. The program is
    // taken by value and moved into the steps, so a test can pass the same one to several runs.
    Outcome runSteps(const KV::SignalProcessing::KvGrooveLayoutVariant& variant, double sample_rate,
                     KV::SignalProcessing::KvGrooveLayoutProgram layout_program, int cancel_at_progress = -1)
    {
        Outcome outcome;
        KV::ThreadPool::KvJobControlObject job(nullptr, KV::ThreadPool::KvJobId(),
                                               KV::ThreadPool::KvJobGroupId::GrooveProcessing);
        job.m_progress_callback = [&outcome, cancel_at_progress](KV::ThreadPool::KvJobControlObject& control)
        {
            outcome.progress.push_back(control.m_progress_value.load());
            // The match is exact: a value the job never reports does not cancel the run. The value
            // is recorded first, so the progress list includes the one that triggered the request.
            if (control.m_progress_value.load() == cancel_at_progress)
                control.m_cancelled = true;
        };
        // Without this reset, a run that ends before reporting its capacity would show the figure
        // of the previous run.
        m_used_capacity = -1.0;
        KV::SignalProcessing::KvGrooveLayoutSteps steps(settings(), m_groove, std::move(layout_program), variant,
                                                        sample_rate);
        try
        {
            steps.run(job);
        }
        catch (const KV::ErrorHandling::KvError& error)
        {
            // Only KvError becomes part of the outcome; other exceptions pass through to the test.
            // Progress recorded before the throw is kept.
            outcome.error = error;
        }
        outcome.used_capacity = m_used_capacity;
        return outcome;
    }

    // Reads the groove of the latest run, as each runSteps() call works on the same buffer.
    const float* channel(int c) const { return m_groove.getReadPointer(c); }

    KV::Data::KvGrooveBuffer m_groove;
    double m_used_capacity = -1.0;
};
} // namespace KV::Test
