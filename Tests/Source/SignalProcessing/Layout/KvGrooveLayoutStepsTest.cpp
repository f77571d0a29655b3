#include "KvCutDepthReference.h"
#include "KvGrooveLayoutTestSupport.h"

#include "SignalProcessing/Layout/KvGrooveProfiles.h"
#include "SignalProcessing/Preview/KvGroovePreview.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
using KV::Data::KvGrooveBuffer;
using KV::SignalProcessing::KvGrooveLayoutVariant;
using KV::Test::KvReferenceLayout;
using KV::Test::rampSum;
using R = KvReferenceLayout;


const std::vector<int> kCompleteRun{10, 40, 60, 80, 100};

// Pitches as the buffer stores them.
double stored(double value)
{
    return static_cast<double>(static_cast<float>(value));
}

// The groove of a side laid out without pitch control, worked out from the
// region lengths: the radius at the end of the lead-in and of the program,
// by summing the pitch ramps (each revolution of U samples moves the groove
// inwards by its pitch; the first sample's pitch does not count).
struct HandLayout
{
    int revolution = 0; // J
    int radius_revolution = 0; // U
    int safety = 0; // S
    int lead_in = 0; // L
    int program = 0; // N
    double sample_rate = 0.0;
    double lock_out_diameter = R::lock_out_diameter;

    int fade() const { return juce::roundToInt(sample_rate / 10.0); }
    double startRadius() const
    {
        return static_cast<float>(R::lead_in_start_diameter * 0.5 + 1.4 * (R::second_width + 0.01));
    }
    double leadInEndRadius() const
    {
        const double safety_pitch = stored(R::second_width + 0.01);
        const double lead_in_pitch = stored(R::lead_in_pitch);
        const double before = safety > 0 ? safety_pitch : 0.0;
        const double sum = (safety > 0 ? (safety - 1) * safety_pitch : 0.0) + rampSum(before, lead_in_pitch, fade())
                           + (lead_in - fade()) * lead_in_pitch;
        return startRadius() - sum / radius_revolution;
    }
    double programEndRadius() const
    {
        if (program == 0)
            return leadInEndRadius();
        const double pitch = stored(R::basic_width + R::min_land);
        const double sum = rampSum(stored(R::lead_in_pitch), pitch, fade()) + (program - fade()) * pitch;
        return leadInEndRadius() - sum / radius_revolution;
    }
    double capacity() const
    {
        const double b = R::lead_in_end_diameter * 0.5, a = R::audio_end_diameter * 0.5;
        return (b - programEndRadius()) / (b - a);
    }
    int leadOut() const
    {
        return juce::roundToInt(radius_revolution * (programEndRadius() - lock_out_diameter * 0.5)
                                / R::lead_out_pitch);
    }
};

class KvGrooveLayoutStepsTest : public KV::Test::KvGrooveLayoutTest
{
protected:
    // A stereo track: a sine of the given amplitude and period on the left,
    // half of it on the right.
    static juce::AudioBuffer<float> sineTrack(int length, double amplitude, double period)
    {
        juce::AudioBuffer<float> audio(2, length);
        for (int i = 0; i < length; ++i)
        {
            const auto value = static_cast<float>(amplitude * std::sin(2.0 * 3.141592653589793 * i / period));
            audio.setSample(0, i, value);
            audio.setSample(1, i, 0.5f * value);
        }
        return audio;
    }

    // The analog preview of the laid-out groove.
    KV::Data::KvStereoBuffer renderPreview(double sample_rate)
    {
        KV::Data::KvStereoBuffer preview;
        KV::SignalProcessing::KvGroovePreview renderer(m_groove, preview, settings(), sample_rate, "A");
        KV::ThreadPool::KvJobControlObject job(nullptr, KV::ThreadPool::KvJobId(),
                                               KV::ThreadPool::KvJobGroupId::GrooveProcessing);
        renderer.run(job);
        return preview;
    }

    static float wallScale()
    {
        return static_cast<float>(R::peak_velocity * 10.0 * std::sqrt(2.0) / (2000.0 * 3.141592653589793)
                                  * std::pow(10.0, -R::input_sensitivity / 20.0));
    }
};

// ---------------------------------------------------------------------------

struct RegionRow
{
    std::string name;
    double sample_rate;
    bool forty_five;
    bool safety;
    KvGrooveLayoutVariant variant;
    double lead_in_revolutions;
    // expected, from the formulas by hand
    int revolution;
    int radius_revolution;
    int safety_samples;
    int lead_in_samples;
};

TEST_F(KvGrooveLayoutStepsTest, RegionLengthsStartRadiusLeadOutAndProgressFollowTheFormulas)
{
    const auto vms80 = KvGrooveLayoutVariant::vms80();
    const auto pitch18 = KvGrooveLayoutVariant::pitch18();
    const auto vantrel = KvGrooveLayoutVariant::vantrel();
    const std::vector<RegionRow> rows{
        // 1.4 * 172800 = 241919.99999999997 in double.
        {"96k 33 safety VMS80", 96000.0, false, true, vms80, 3.0, 172800, 172800, 241919, 396000},
        // 2.75 / 1.2 * 79380 = 181912.50000000003.
        {"44.1k 33 safety VMS80", 44100.0, false, true, vms80, 3.0, 79380, 79380, 111132, 181913},
        {"48k 45 no safety VMS80", 48000.0, true, false, vms80, 3.0, 64000, 64000, 0, 146667},
        // 32000 * 4/3 = 42666.67: J rounds up, U truncates; 2.5 J = 106667.5 rounds to even.
        {"32k 45 safety Pitch18", 32000.0, true, true, pitch18, 2.5, 42667, 42666, 59733, 106668},
        {"192k 33 no safety Pitch18", 192000.0, false, false, pitch18, 3.0, 345600, 345600, 0, 1036800},
        {"44.1k 33 safety Vantrel", 44100.0, false, true, vantrel, 3.0, 79380, 79380, 111132, 181913},
    };
    // A lock-out close to the lead-in end keeps the lead-out short.
    KV::Test::assign(layout().m_record_settings.m_lock_out_diameter, 286.0);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        KV::Test::assign(layout().m_record_settings.m_playback_speed,
                         row.forty_five ? KV::Data::KvPlaybackSpeed::FourtyFive : KV::Data::KvPlaybackSpeed::ThirtyThree);
        KV::Test::assign(layout().m_groove_settings.m_safety_groove, row.safety);
        KV::Test::assign(layout().m_groove_settings.m_lead_in_revolutions, row.lead_in_revolutions);

        const auto outcome = runSteps(row.variant, row.sample_rate, silentProgram({}));
        ASSERT_FALSE(outcome.error);
        EXPECT_EQ(outcome.progress, kCompleteRun);

        const HandLayout hand{row.revolution, row.radius_revolution, row.safety_samples, row.lead_in_samples, 0,
                              row.sample_rate, 286.0};
        const int start = row.safety_samples + row.lead_in_samples;
        EXPECT_EQ(m_groove.audio_start_sample, start);
        EXPECT_EQ(m_groove.audio_sample_count, 0);
        EXPECT_EQ(m_groove.samples_per_revolution, row.radius_revolution);
        EXPECT_EQ(m_groove.sample_rate, row.sample_rate);
        EXPECT_FLOAT_EQ(m_groove.start_radius, 148.919f);

        const int lead_out = m_groove.lead_out_sample_count - row.radius_revolution;
        EXPECT_NEAR(lead_out, hand.leadOut(), 2);
        EXPECT_EQ(m_groove.getNumSamples(), start + m_groove.lead_out_sample_count);
        EXPECT_NEAR(m_groove.getRadius(start - 1), hand.leadInEndRadius(), 1e-4);
        EXPECT_NEAR(outcome.used_capacity, hand.capacity(), 1e-5);

        // The lock-out groove: one revolution at pitch 0, cut at the second width.
        const int last = m_groove.getNumSamples() - 1;
        EXPECT_EQ(channel(KvGrooveBuffer::kPitch)[last - row.radius_revolution + 1], 0.0f);
        EXPECT_EQ(m_groove.getRadius(last), m_groove.getRadius(start + lead_out - 1));
        EXPECT_FLOAT_EQ(channel(KvGrooveBuffer::kDepth)[last], static_cast<float>(R::second_width * 0.5));
    }
}

TEST_F(KvGrooveLayoutStepsTest, SilentTenMinuteSideMatchesTheHandWorkedRadiiAndCapacity)
{
    // 44.1 kHz, 33 1/3 rpm, safety groove on, no pitch control, one silent
    // track of ten minutes. The radii do not depend on the sample rate: every
    // region scales with the revolution.
    const int program = 10 * 60 * 44100;
    const auto outcome = runSteps(KvGrooveLayoutVariant::vms80(), 44100.0, silentProgram({program}));
    ASSERT_FALSE(outcome.error);

    const HandLayout hand{79380, 79380, 111132, 181913, program, 44100.0};
    // By hand: 148.919 - (111131 * 0.085 + 4410 * 0.085 + 1.115 * 4409 / 2 + 177503 * 1.2) / 79380
    EXPECT_NEAR(hand.leadInEndRadius(), 146.0810, 1e-4);
    // ... - (4410 * 1.2 - 1.14 * 4409 / 2 + 26455590 * 0.06) / 79380
    EXPECT_NEAR(hand.programEndRadius(), 126.0493, 1e-4);
    // (146.05 - 126.0493) / (146.05 - 60.3)
    EXPECT_NEAR(hand.capacity(), 0.23324, 1e-5);

    const int audio_start = 111132 + 181913;
    EXPECT_NEAR(m_groove.getRadius(audio_start - 1), hand.leadInEndRadius(), 1e-4);
    EXPECT_NEAR(m_groove.getRadius(audio_start + program - 1), hand.programEndRadius(), 1e-4);
    EXPECT_NEAR(outcome.used_capacity, hand.capacity(), 1e-5);
    EXPECT_NEAR(m_groove.lead_out_sample_count - 79380, hand.leadOut(), 2);
    // Safety groove at the second width, program at the basic width.
    EXPECT_FLOAT_EQ(m_groove.getDepth(1000), 0.0375f);
    EXPECT_FLOAT_EQ(m_groove.getDepth(audio_start + 1000000), 0.025f);
    EXPECT_FLOAT_EQ(channel(KvGrooveBuffer::kPitch)[audio_start + 1000000], 0.06f);
    EXPECT_EQ(outcome.progress, kCompleteRun);
}

// ---------------------------------------------------------------------------

TEST_F(KvGrooveLayoutStepsTest, OverrunRaisesTheLayoutErrorWithItsTextAndKeepsTheProgram)
{
    // 200 Hz: J = 360, S = trunc(1.4 * 360) = 503 (1.4 * 360 = 503.99999999999994),
    // L = round(2.75 / 1.2 * 360) = 825, fade 20.
    struct Case
    {
        double capacity_target;
        std::string percent;
    };
    const std::vector<Case> cases{{1.5, "50"}, {1.002, "1"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.percent);
        HandLayout hand{360, 360, 503, 825, 0, 200.0};
        const double b = R::lead_in_end_diameter * 0.5, a = R::audio_end_diameter * 0.5;
        const double end_radius = b - c.capacity_target * (b - a);
        const double pitch = stored(R::basic_width + R::min_land);
        hand.program = hand.fade()
                       + static_cast<int>(((hand.leadInEndRadius() - end_radius) * 360
                                           - rampSum(stored(R::lead_in_pitch), pitch, hand.fade()))
                                          / pitch);
        const int percent = std::max(1, juce::roundToInt((hand.capacity() - 1.0) * 100.0));
        ASSERT_EQ(std::to_string(percent), c.percent);

        const auto outcome = runSteps(KvGrooveLayoutVariant::vms80(), 200.0, silentProgram({hand.program}));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->getErrorCode(), 350);
        ASSERT_TRUE(outcome.error->getErrorData());
        EXPECT_EQ(outcome.error->getErrorData()->getPublicText(),
                  "Disc capacity exhausted. With the current settings, the program exceeds the disc capacity by "
                      + c.percent + " % on Side A. To fit the program, shorten the side or split it over more sides, choose a larger record or a narrower groove pitch.");
        EXPECT_NE(outcome.error->getErrorData()->getLocation().getText().find(
                      "KvGrooveLayoutVMS80::processLeadOut"),
                  std::string::npos);
        EXPECT_EQ(outcome.progress, (std::vector<int>{10, 40, 60, 80}));
        EXPECT_EQ(outcome.used_capacity, 0.0);
        EXPECT_EQ(m_groove.getNumSamples(), 503 + 825 + hand.program);
        EXPECT_EQ(m_groove.lead_out_sample_count, 0);
        EXPECT_NEAR(m_groove.getRadius(503 + 825 + hand.program - 1), hand.programEndRadius(), 1e-4);
    }
}

TEST_F(KvGrooveLayoutStepsTest, MarkersWidenPitchAndDepthOverTheLastMarkerTimeOfEveryTrackButTheLast)
{
    // 200 Hz: J = 360, M = round(0.9 / 1.8 * 360) = 180, fade 20.
    const std::vector<int> tracks{1000, 700, 1500};
    const auto outcome = runSteps(KvGrooveLayoutVariant::vms80(), 200.0, silentProgram(tracks));
    ASSERT_FALSE(outcome.error);
    const int start = 503 + 825, marker = 180;
    const float program_pitch = 0.06f;
    const float* pitch = channel(KvGrooveBuffer::kPitch);
    const float* depth = channel(KvGrooveBuffer::kDepth);

    for (const int boundary : {start + 1000, start + 1700})
    {
        SCOPED_TRACE(boundary);
        EXPECT_FLOAT_EQ(pitch[boundary - marker / 2], program_pitch + 0.2f);
        EXPECT_FLOAT_EQ(depth[boundary - marker / 2], 0.0375f);
        // The ramps end at 0 on the range's last sample and start from 0 on its first.
        EXPECT_FLOAT_EQ(pitch[boundary - 1], program_pitch);
        EXPECT_FLOAT_EQ(pitch[boundary - marker], program_pitch);
        EXPECT_FLOAT_EQ(pitch[boundary - marker - 1], program_pitch);
        EXPECT_FLOAT_EQ(pitch[boundary], program_pitch);
        EXPECT_FLOAT_EQ(depth[boundary + 10], 0.025f);
    }
    // One marker fewer than tracks: two widened stretches in the program.
    int stretches = 0;
    for (int i = start + 100; i < start + 3200; ++i)
        if (pitch[i] > program_pitch + 0.1f && pitch[i - 1] <= program_pitch + 0.1f)
            ++stretches;
    EXPECT_EQ(stretches, 2);
}

// ---------------------------------------------------------------------------

TEST_F(KvGrooveLayoutStepsTest, CancelEmptiesTheGrooveAfterTheStepThatSawIt)
{
    struct Case
    {
        int cancel_at;
        std::vector<int> progress;
        bool empty;
    };
    const std::vector<Case> cases{{10, {10, 40}, true},
                                  {40, {10, 40}, true},
                                  {60, {10, 40, 60}, true},
                                  {80, {10, 40, 60, 80}, true},
                                  {100, kCompleteRun, false}};
    const auto audio = sineTrack(3000, 0.1, 40.0);
    KV::Test::assign(layout().m_pitch_control_settings.m_automation_enabled, true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cancel_at);
        const auto outcome =
            runSteps(KvGrooveLayoutVariant::vms80(), 200.0, program({&audio}, {3000}, 3000), c.cancel_at);
        EXPECT_FALSE(outcome.error);
        EXPECT_EQ(outcome.progress, c.progress);
        EXPECT_EQ(m_groove.getNumSamples() == 0, c.empty);
        EXPECT_EQ(outcome.used_capacity == 0.0, c.empty);
    }
}

// ---------------------------------------------------------------------------

struct BadSettingsCase
{
    std::string name;
    std::function<void(KV::Data::KvProjectSettings&)> change;
    KvGrooveLayoutVariant variant;
    double sample_rate;
    std::string reason;
};

TEST_F(KvGrooveLayoutStepsTest, SettingsWithoutASensibleGrooveEndWithAClearError)
{
    using KV::Test::assign;
    const std::vector<BadSettingsCase> cases{
        {"lead-in end equal to its start", [](auto& s) { assign(s.m_layout_settings.m_record_settings.m_lead_in_end_diameter, 297.6); },
         KvGrooveLayoutVariant::vms80(), 200.0, "lead-in has no length"},
        {"lead-in end outside its start", [](auto& s) { assign(s.m_layout_settings.m_record_settings.m_lead_in_end_diameter, 299.0); },
         KvGrooveLayoutVariant::vantrel(), 200.0, "lead-in has no length"},
        {"no lead-in pitch", [](auto& s) { assign(s.m_layout_settings.m_groove_settings.m_lead_in_pitch, 0.0); },
         KvGrooveLayoutVariant::vms80(), 200.0, "lead-in pitch"},
        {"no lead-in revolutions", [](auto& s) { assign(s.m_layout_settings.m_groove_settings.m_lead_in_revolutions, 0.0); },
         KvGrooveLayoutVariant::pitch18(), 200.0, "lead-in has no length"},
        {"no lead-out pitch", [](auto& s) { assign(s.m_layout_settings.m_groove_settings.m_lead_out_pitch, 0.0); },
         KvGrooveLayoutVariant::vms80(), 200.0, "lead-out pitch"},
        {"audio end equal to lead-in end", [](auto& s) { assign(s.m_layout_settings.m_record_settings.m_audio_end_diameter, 292.1); },
         KvGrooveLayoutVariant::vms80(), 200.0, "audio end diameter"},
        {"lock-out outside the program", [](auto& s) { assign(s.m_layout_settings.m_record_settings.m_lock_out_diameter, 295.0); },
         KvGrooveLayoutVariant::vms80(), 200.0, "the setting \"Lock Out Diameter\" is 295 mm"},
        {"no sample rate", [](auto&) {}, KvGrooveLayoutVariant::vms80(), -1.0, "sample rate"},
        {"fragment of no revolutions",
         [](auto& s)
         {
             assign(s.m_debug_settings.m_debug_write_groove_fragment, true);
             assign(s.m_debug_settings.m_debug_groove_count, 0);
         },
         KvGrooveLayoutVariant::vantrel(), 200.0, "fragment"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        applyReferenceSettings();
        c.change(settings());
        m_groove = KV::Data::KvGrooveBuffer(10); // an earlier groove
        const auto outcome = runSteps(c.variant, c.sample_rate, silentProgram({1000}));
        ASSERT_TRUE(outcome.error);
        ASSERT_TRUE(outcome.error->getErrorData());
        // The reason is in the details, or in what the user is shown when the setting is named there.
        const std::string text = outcome.error->getErrorData()->getAdditionalText() + "\n"
                                 + outcome.error->getErrorData()->getPublicText();
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(m_groove.getNumSamples(), 0);
        EXPECT_EQ(outcome.used_capacity, 0.0);
    }
}

// ---------------------------------------------------------------------------

TEST_F(KvGrooveLayoutStepsTest, WritesStayInsideTheGrooveWhateverTheLengthsSay)
{
    using KV::Test::assign;
    // Bypassed processing: the walls are the track audio times the wall scale.
    assign(settings().m_debug_settings.m_debug_bypass_pre_processing, true);
    const auto first = sineTrack(600, 0.1, 50.0), second = sineTrack(600, 0.2, 30.0);
    const float scale = wallScale();
    const int start = 503 + 825;

    struct Case
    {
        std::string name;
        int audio_sample_count;
    };
    for (const auto& c : std::vector<Case>{{"side shorter than its tracks", 1000}, {"side longer than its tracks", 1500}})
    {
        SCOPED_TRACE(c.name);
        const auto outcome = runSteps(KvGrooveLayoutVariant::vantrel(), 200.0,
                                      program({&first, &second}, {600, 600}, c.audio_sample_count));
        ASSERT_FALSE(outcome.error);
        ASSERT_EQ(m_groove.audio_sample_count, c.audio_sample_count);
        for (int i = 0; i < c.audio_sample_count; ++i)
        {
            const auto& source = i < 600 ? first : second;
            const float expected = i < 1200 ? source.getSample(0, i % 600) * scale : 0.0f;
            ASSERT_FLOAT_EQ(channel(KvGrooveBuffer::kLeft)[start + i], expected) << i;
        }
        EXPECT_EQ(channel(KvGrooveBuffer::kLeft)[start - 1], 0.0f);
        EXPECT_EQ(channel(KvGrooveBuffer::kLeft)[start + c.audio_sample_count], 0.0f);
    }

    // No safety groove, a lead-in of 10 samples, a first track shorter than
    // the marker and a program shorter than half a revolution under pitch
    // control: markers and the pitch fill would start before the groove.
    assign(layout().m_groove_settings.m_safety_groove, false);
    assign(layout().m_record_settings.m_lead_in_end_diameter, R::lead_in_start_diameter - 2.0 * 1.2 * 10.0 / 360.0);
    assign(layout().m_pitch_control_settings.m_automation_enabled, true);
    const auto outcome = runSteps(KvGrooveLayoutVariant::vms80(), 200.0, silentProgram({50, 40}));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(m_groove.audio_start_sample, 10);
    for (int i = 0; i < m_groove.getNumSamples(); ++i)
        ASSERT_TRUE(std::isfinite(channel(KvGrooveBuffer::kPitch)[i]) && std::isfinite(m_groove.getRadius(i))) << i;

    // A side shorter than its tracks under pitch control: the first track's
    // marker runs past the end of the program, and the layout still ends.
    const auto short_side = runSteps(KvGrooveLayoutVariant::vms80(), 200.0, program({}, {900, 600}, 800));
    ASSERT_FALSE(short_side.error);
    EXPECT_EQ(short_side.progress, kCompleteRun);
    EXPECT_EQ(m_groove.audio_sample_count, 800);
}

// ---------------------------------------------------------------------------

TEST_F(KvGrooveLayoutStepsTest, Pitch18LeadInLastsItsRevolutionsWhateverPitchAndDiameters)
{
    using KV::Test::assign;
    assign(layout().m_groove_settings.m_lead_in_revolutions, 2.5);
    for (const double pitch : {0.5, 1.2})
    {
        assign(layout().m_groove_settings.m_lead_in_pitch, pitch);
        assign(layout().m_record_settings.m_lead_in_end_diameter, pitch > 1.0 ? 292.1 : 280.0);
        const auto outcome = runSteps(KvGrooveLayoutVariant::pitch18(), 200.0, silentProgram({400}));
        ASSERT_FALSE(outcome.error);
        EXPECT_EQ(m_groove.audio_start_sample, 503 + 900);
        // The lead-in runs at its pitch, wherever it ends.
        EXPECT_FLOAT_EQ(channel(KvGrooveBuffer::kPitch)[503 + 800], static_cast<float>(pitch));
    }
}

TEST_F(KvGrooveLayoutStepsTest, VMS80OffsetsAtZeroDecibelsGiveTheCommonPitchControl)
{
    using KV::Test::assign;
    assign(layout().m_pitch_control_settings.m_automation_enabled, true);
    const auto audio = sineTrack(4000, 0.5, 7.0);
    auto pitchOf = [&](const KvGrooveLayoutVariant& variant)
    {
        const auto outcome = runSteps(variant, 200.0, program({&audio}, {4000}, 4000));
        EXPECT_FALSE(outcome.error);
        return std::vector<float>(channel(KvGrooveBuffer::kPitch), channel(KvGrooveBuffer::kPitch) + m_groove.getNumSamples());
    };
    const auto common = pitchOf(KvGrooveLayoutVariant::vantrel());
    EXPECT_EQ(pitchOf(KvGrooveLayoutVariant::vms80()), common);
    EXPECT_GT(*std::max_element(common.begin() + 1329, common.begin() + 5000), 0.061f);

    assign(layout().m_pitch_control_settings.m_lateral_offset, -100.0);
    EXPECT_NE(pitchOf(KvGrooveLayoutVariant::vms80()), common);
}

TEST_F(KvGrooveLayoutStepsTest, VantrelBypassWritesTheTrackUnprocessedOtherwiseAsVMS80)
{
    using KV::Test::assign;
    const auto audio = sineTrack(2000, 0.3, 25.0);
    auto wallsOf = [&](const KvGrooveLayoutVariant& variant)
    {
        const auto outcome = runSteps(variant, 200.0, program({&audio}, {2000}, 2000));
        EXPECT_FALSE(outcome.error);
        return std::vector<float>(channel(KvGrooveBuffer::kRight) + m_groove.audio_start_sample,
                                  channel(KvGrooveBuffer::kRight) + m_groove.audio_start_sample + 2000);
    };
    EXPECT_EQ(wallsOf(KvGrooveLayoutVariant::vantrel()), wallsOf(KvGrooveLayoutVariant::vms80()));

    assign(settings().m_debug_settings.m_debug_bypass_pre_processing, true);
    const auto bypassed = wallsOf(KvGrooveLayoutVariant::vantrel());
    for (int i = 0; i < 2000; ++i)
        ASSERT_FLOAT_EQ(bypassed[std::size_t(i)], audio.getSample(1, i) * wallScale()) << i;
    // VMS80 does not read the debug settings.
    EXPECT_NE(wallsOf(KvGrooveLayoutVariant::vms80()), bypassed);
}

TEST_F(KvGrooveLayoutStepsTest, VantrelFragmentReplacesLeadInProgramPitchAndLeadOut)
{
    using KV::Test::assign;
    auto& debug = settings().m_debug_settings;
    assign(debug.m_debug_write_groove_fragment, true);
    assign(debug.m_debug_groove_count, 2);
    assign(debug.m_debug_groove_pitch, 0.1);
    assign(debug.m_debug_groove_start_diameter, 100.0);
    const int fragment = 2 * 360;
    for (const int program_length : {fragment, fragment + 300, fragment - 400})
    {
        SCOPED_TRACE(program_length);
        const auto outcome =
            runSteps(KvGrooveLayoutVariant::vantrel(), 200.0, silentProgram({program_length}));
        ASSERT_FALSE(outcome.error);
        EXPECT_EQ(outcome.progress, kCompleteRun);
        ASSERT_EQ(m_groove.getNumSamples(), fragment);
        EXPECT_EQ(m_groove.audio_start_sample, 0);
        EXPECT_EQ(m_groove.audio_sample_count, fragment);
        EXPECT_EQ(m_groove.lead_out_sample_count, 0);
        EXPECT_EQ(m_groove.start_radius, 50.0f);
        EXPECT_EQ(outcome.used_capacity, 0.0);
        for (int i = 0; i < fragment; ++i)
            ASSERT_EQ(channel(KvGrooveBuffer::kPitch)[i], 0.1f) << i;
        EXPECT_NEAR(m_groove.getRadius(fragment - 1), 50.0 - (fragment - 1) * stored(0.1) / 360.0, 1e-5);
        // The program's depth where there is program, nothing cut beyond it.
        EXPECT_FLOAT_EQ(channel(KvGrooveBuffer::kDepth)[std::min(program_length, fragment) / 2], 0.025f);
    }
}
// ---------------------------------------------------------------------------

// Layout, then the analog preview of the walls: RIAA pre- and de-emphasis
// cancel, the integrator and the velocity cancel up to the constant
// 1.0014304, and what is left is the roll-off of the three DC blockers.
TEST_F(KvGrooveLayoutStepsTest, PreviewOfTheLaidOutGrooveGivesBackTheInput)
{
    const double sample_rate = 48000.0;
    const std::vector<double> frequencies{100, 200, 500, 1000, 2000, 5000, 10000, 15000, 18000};
    const int step = 14400; // 0.3 s per frequency
    const int measured = 4800; // the last 0.1 s of each: whole periods of every frequency
    const double amplitude = 0.1;
    const double two_pi = 2.0 * 3.141592653589793;

    juce::AudioBuffer<float> sweep(2, step * static_cast<int>(frequencies.size()));
    double phase = 0.0;
    for (int i = 0; i < sweep.getNumSamples(); ++i)
    {
        const double frequency = frequencies[std::size_t(i / step)];
        const auto value = static_cast<float>(amplitude * std::sin(phase));
        phase += two_pi * frequency / sample_rate;
        sweep.setSample(0, i, value);
        sweep.setSample(1, i, -0.5f * value);
    }
    const auto outcome = runSteps(KvGrooveLayoutVariant::vms80(), sample_rate,
                                  program({&sweep}, {sweep.getNumSamples()}, sweep.getNumSamples()));
    ASSERT_FALSE(outcome.error);

    const KV::Data::KvStereoBuffer preview = renderPreview(sample_rate);
    ASSERT_EQ(preview.getNumSamples(), sweep.getNumSamples());

    // Amplitude of one frequency in a stretch, by correlation.
    auto level = [&](const juce::AudioBuffer<float>& audio, int c, int first, double frequency)
    {
        double s = 0.0, k = 0.0;
        for (int i = first; i < first + measured; ++i)
        {
            s += audio.getSample(c, i) * std::sin(two_pi * frequency * i / sample_rate);
            k += audio.getSample(c, i) * std::cos(two_pi * frequency * i / sample_rate);
        }
        return 2.0 / measured * std::sqrt(s * s + k * k);
    };
    const double pole = static_cast<float>(0.9995);
    for (std::size_t f = 0; f < frequencies.size(); ++f)
    {
        const double w = two_pi * frequencies[f] / sample_rate;
        const double blocker = std::abs(std::complex<double>(1.0 - std::cos(w), std::sin(w))
                                        / std::complex<double>(1.0 - pole * std::cos(w), pole * std::sin(w)));
        const double expected_db = 20.0 * std::log10(1.0014304 * blocker * blocker * blocker);
        const int first = static_cast<int>(f + 1) * step - measured;
        for (int c = 0; c < 2; ++c)
        {
            const double gain_db =
                20.0 * std::log10(level(preview, c, first, frequencies[f]) / level(sweep, c, first, frequencies[f]));
            EXPECT_NEAR(gain_db, expected_db, 0.1) << frequencies[f] << " Hz, channel " << c;
        }
    }
}


// ---------------------------------------------------------------------------

// Programmes for the depth limiter, one stereo track each. Clusters of six single-cycle anti-phase pulses of 40 samples within 2000
// samples, at uneven levels: one in mid-programme, one running into the last
// half revolution and one inside it.
juce::AudioBuffer<float> clusteredPulses(int length, int half, double amplitude)
{
    juce::AudioBuffer<float> audio(2, length);
    audio.clear();
    const std::vector<double> levels{1.0, 0.8, 1.0, 0.6, 0.9, 1.0};
    for (const int first : {length / 3, length - half - 1200, length - 2400})
        for (std::size_t j = 0; j < levels.size(); ++j)
            for (int i = 0; i < 40; ++i)
            {
                const int at = first + static_cast<int>(j) * 390 + i;
                const auto v = static_cast<float>(amplitude * levels[j] * std::sin(2.0 * 3.141592653589793 * i / 40.0));
                audio.setSample(0, at, v);
                audio.setSample(1, at, -v);
            }
    return audio;
}

// Something like loud music: a bass line and chords under an envelope that
// swells and falls, drum hits (decaying noise bursts) every 1100 samples,
// and a stereo spread that differs between the walls.
juce::AudioBuffer<float> musicLike(int length, double sample_rate, double amplitude)
{
    juce::AudioBuffer<float> audio(2, length);
    std::uint32_t state = 20240517u;
    auto noise = [&state]()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
    };
    const double two_pi = 2.0 * 3.141592653589793;
    const std::vector<double> chord{220.0, 277.2, 329.6, 440.0};
    for (int i = 0; i < length; ++i)
    {
        const double time = i / sample_rate;
        const double swell = 0.6 + 0.4 * std::sin(two_pi * 0.3 * time);
        const double bass = std::sin(two_pi * (i % 16000 < 8000 ? 55.0 : 73.4) * time);
        double pad_left = 0.0, pad_right = 0.0;
        for (std::size_t n = 0; n < chord.size(); ++n)
        {
            pad_left += std::sin(two_pi * chord[n] * time + 0.7 * static_cast<double>(n)) / 4.0;
            pad_right += std::sin(two_pi * chord[n] * 1.003 * time + 1.9 * static_cast<double>(n)) / 4.0;
        }
        const int since_hit = i % 1100;
        const double hit = std::exp(-since_hit / 60.0) * noise();
        const double left = swell * (0.5 * bass + 0.3 * pad_left) + 0.6 * hit;
        const double right = swell * (0.5 * bass + 0.3 * pad_right) - 0.4 * hit;
        audio.setSample(0, i, static_cast<float>(amplitude * left));
        audio.setSample(1, i, static_cast<float>(amplitude * right));
    }
    return audio;
}

// With the depth limiter on, the depth of the cut, D + (L - R) / 2 worked
// out here from the stored channels, stays at the floor (basic width / 2 -
// min depth reduction / 2) from the first programme sample up to the
// lead-out, short of it by no more than the 0.0001 mm the limiter ignores
// (and a float's rounding at these depths), and never deeper than the
// largest shortfall needs. Each programme would be cut far below the floor
// without the limiter, in its last half revolution too.
TEST_F(KvGrooveLayoutStepsTest, DepthFloorHoldsOverTheWholeProgrammeUpToTheLeadOut)
{
    using KV::Test::assign;
    assign(layout().m_pitch_control_settings.m_automation_enabled, true);
    const double floor = R::basic_width * 0.5 - R::min_depth_reduction * 0.5;
    struct Programme
    {
        std::string name;
        double sample_rate;
        juce::AudioBuffer<float> audio;
    };
    // 1.8 s per revolution: half a revolution is 180 samples at 200 Hz, 3600 at 4 kHz.
    std::vector<Programme> programmes;
    programmes.push_back({"sine, 0.05", 200.0, sineTrack(20 * 360, 0.05, 7.0)});
    programmes.push_back({"sine, 0.2", 200.0, sineTrack(20 * 360, 0.2, 7.0)});
    programmes.push_back({"clustered pulses", 4000.0, clusteredPulses(10 * 7200, 3600, 0.2)});
    programmes.push_back({"music", 4000.0, musicLike(10 * 7200, 4000.0, 0.35)});
    for (const auto& p : programmes)
    {
        SCOPED_TRACE(p.name);
        const int length = p.audio.getNumSamples();
        const int half = juce::roundToInt(p.sample_rate * 1.8) / 2;
        const auto outcome = runSteps(KvGrooveLayoutVariant::vms80(), p.sample_rate, program({&p.audio}, {length}, length));
        ASSERT_FALSE(outcome.error);

        const int first = m_groove.audio_start_sample;
        const int end = first + m_groove.audio_sample_count;
        const float* left = channel(KvGrooveBuffer::kLeft);
        const float* right = channel(KvGrooveBuffer::kRight);
        const float* depth = channel(KvGrooveBuffer::kDepth);
        // Cut at the basic depth, as without the limiter.
        const std::vector<float> basic(static_cast<std::size_t>(end), static_cast<float>(R::basic_width * 0.5));
        auto unlimited = [&](int from, int to) { return KV::Test::shallowestCut(basic.data(), left, right, from, to).depth; };
        EXPECT_LT(unlimited(first, end - half), floor - 0.002);
        EXPECT_LT(unlimited(end - half, end), floor - 0.002);

        const auto shallowest = KV::Test::shallowestCut(depth, left, right, first, end);
        EXPECT_GE(shallowest.depth, floor - 0.0001 - 1e-8)
            << "at programme sample " << shallowest.at - first << " of " << length;
        // Never deeper than the largest shortfall needs (give or take one
        // step of the steepest rise, shortfall / H): a deeper cut costs room.
        const double largest_shortfall = floor - unlimited(first, end);
        double largest_offset = 0.0;
        for (int i = first; i < end; ++i)
            largest_offset = std::max(largest_offset, static_cast<double>(depth[i]) - R::basic_width * 0.5);
        EXPECT_LE(largest_offset, largest_shortfall * (1.0 + 1.0 / half) + 1e-8);
    }
}

// In the debug groove fragment the programme starts at the groove's first
// sample, with no safety groove or lead-in before it: the depth floor holds
// from there too. Worked by hand: with the pre-processing bypassed the walls
// are the audio times the wall scale, so an anti-phase pulse of peak P
// narrows the cut, D + (L - R) / 2, by P times the scale; at 0.008 mm from
// D = 0.025 mm it would fall to 0.017 mm, 0.003 mm below the floor of
// 0.025 - 0.01 / 2 = 0.020 mm. Pulses of 40 samples at the start, inside and
// at the end of the first half revolution (180 samples at 200 Hz), and a
// programme shorter than half a revolution.
TEST_F(KvGrooveLayoutStepsTest, DepthFloorHoldsFromTheFirstSampleOfAGrooveFragment)
{
    using KV::Test::assign;
    assign(layout().m_pitch_control_settings.m_automation_enabled, true);
    auto& debug = settings().m_debug_settings;
    assign(debug.m_debug_bypass_pre_processing, true);
    assign(debug.m_debug_write_groove_fragment, true);
    assign(debug.m_debug_groove_count, 2);
    assign(debug.m_debug_groove_pitch, 0.1);
    assign(debug.m_debug_groove_start_diameter, 100.0);
    const double basic_depth = 0.025, floor = 0.020, loss = 0.008, shortfall = 0.003;
    const int half = 180;
    struct Case
    {
        const char* name;
        int length;
        int pulse_at;
    };
    const Case cases[] = {
        {"at the first sample", 720, 0},
        {"inside the first half revolution", 720, 70},
        {"across the end of the first half revolution", 720, half - 30},
        {"programme shorter than half a revolution", 120, 40},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::AudioBuffer<float> audio(2, c.length);
        audio.clear();
        for (int i = 0; i < 40; ++i)
        {
            const double v = loss / wallScale() * 0.5 * (1.0 - std::cos(2.0 * 3.141592653589793 * i / 40.0));
            audio.setSample(0, c.pulse_at + i, static_cast<float>(-v));
            audio.setSample(1, c.pulse_at + i, static_cast<float>(v));
        }
        const auto outcome =
            runSteps(KvGrooveLayoutVariant::vantrel(), 200.0, program({&audio}, {c.length}, c.length));
        ASSERT_FALSE(outcome.error);
        ASSERT_EQ(m_groove.audio_start_sample, 0);

        const float* left = channel(KvGrooveBuffer::kLeft);
        const float* right = channel(KvGrooveBuffer::kRight);
        const float* depth = channel(KvGrooveBuffer::kDepth);
        const std::vector<float> basic(static_cast<std::size_t>(c.length), static_cast<float>(basic_depth));
        EXPECT_NEAR(KV::Test::shallowestCut(basic.data(), left, right, 0, c.length).depth, basic_depth - loss, 1e-6);

        const auto shallowest = KV::Test::shallowestCut(depth, left, right, 0, c.length);
        EXPECT_GE(shallowest.depth, floor - 0.0001 - 1e-8) << "at programme sample " << shallowest.at;
        double largest_offset = 0.0;
        for (int i = 0; i < c.length; ++i)
            largest_offset = std::max(largest_offset, static_cast<double>(depth[i]) - basic_depth);
        EXPECT_LE(largest_offset, shortfall * (1.0 + 1.0 / half) + 1e-8);
        // A revolution after the pulse the depth is back at the basic depth.
        if (c.length > c.pulse_at + 40 + 2 * half)
        {
            EXPECT_FLOAT_EQ(depth[c.length - 1], static_cast<float>(basic_depth));
        }
    }
}

// A loud tone ends the programme, the same on both walls and a whole number of
// cycles per revolution: turn after turn the walls swing together and the
// pitch control needs little more than the constant pitch, but the lead-out
// after the last turn has its walls at rest and may be cut at the second
// width (which alone narrows the land after a silent programme). The land
// between each programme turn and the next, worked out here from the stored
// walls and depths and the radial distance of one revolution (the pitch
// summed over it), holds the minimum land (give or take float rounding) up to
// the end of the programme, across the turn into the lead-out.
TEST_F(KvGrooveLayoutStepsTest, LastProgrammeTurnKeepsTheMinimumLandToTheLeadOut)
{
    using KV::Test::assign;
    assign(layout().m_pitch_control_settings.m_automation_enabled, true);
    struct Case
    {
        std::string name;
        KvGrooveLayoutVariant variant;
        bool lead_out_second_width;
        double amplitude;
    };
    const std::vector<Case> cases{
        {"VMS80, lead-out at the second width", KvGrooveLayoutVariant::vms80(), true, 0.03},
        {"VMS80, lead-out at the basic width", KvGrooveLayoutVariant::vms80(), false, 0.03},
        {"Pitch18", KvGrooveLayoutVariant::pitch18(), true, 0.03},
        {"silence, lead-out at the second width", KvGrooveLayoutVariant::vms80(), true, 0.0}};
    // 1.8 s per revolution at 200 Hz: 360 samples, 45 cycles of 8 samples.
    const double sample_rate = 200.0;
    const int length = 10 * 360;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::AudioBuffer<float> audio(2, length);
        for (int i = 0; i < length; ++i)
            for (int channel_index = 0; channel_index < 2; ++channel_index)
                audio.setSample(channel_index, i,
                                static_cast<float>(c.amplitude * std::sin(2.0 * 3.141592653589793 * i / 8.0)));
        assign(layout().m_groove_settings.m_lead_out_second_width, c.lead_out_second_width);
        const auto outcome = runSteps(c.variant, sample_rate, program({&audio}, {length}, length));
        ASSERT_FALSE(outcome.error);
        const int revolution = m_groove.samples_per_revolution;
        const int first = m_groove.audio_start_sample;
        const int end = first + m_groove.audio_sample_count;
        ASSERT_GT(m_groove.lead_out_sample_count, revolution);
        const float* left = channel(KvGrooveBuffer::kLeft);
        const float* right = channel(KvGrooveBuffer::kRight);
        const float* depth = channel(KvGrooveBuffer::kDepth);
        const float* pitch = channel(KvGrooveBuffer::kPitch);
        double largest_wall = 0.0;
        for (int k = first; k < end; ++k)
            largest_wall = std::max(largest_wall, static_cast<double>(std::abs(left[k])));
        if (c.amplitude > 0.0)
        {
            ASSERT_GT(largest_wall, 2.0 * R::min_land) << "a tone loud enough to matter";
        }

        double smallest = std::numeric_limits<double>::infinity();
        int at = -1;
        for (int k = first; k < end; ++k)
        {
            const int next = k + revolution;
            double distance = 0.0;
            for (int j = k + 1; j <= next; ++j)
                distance += static_cast<double>(pitch[j]) / revolution;
            // Left edge of this turn minus the right edge of the next one.
            const double land = (distance - left[k] - depth[k]) - (-right[next] + depth[next]);
            if (land < smallest)
            {
                smallest = land;
                at = k;
            }
        }
        EXPECT_GE(smallest, R::min_land - 1e-5)
            << "at programme sample " << at - first << " of " << length << " (last turn from " << length - revolution
            << ")";
    }
}

// Runs work with this thread limited to one of its cores: the helpers see no core to spare.
void onOneCore(const std::function<void()>& work)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int core = 0;
    while (!CPU_ISSET(core, &allowed))
        ++core;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    work();
    ASSERT_EQ(sched_setaffinity(0, sizeof(allowed), &allowed), 0);
}
} // namespace

// With cores to spare the layout and the preview run their filters as stages
// on several threads; on one core as one pass. Both give the same bytes.
TEST_F(KvGrooveLayoutStepsTest, OneCoreAndSeveralCoresGiveTheSameGrooveAndPreview)
{
    const double sample_rate = 48000.0;
    // Several revolutions and stage chunks, two tracks with a join between them.
    const auto first = sineTrack(100000, 0.2, 97.0);
    const auto second = sineTrack(70001, 0.3, 31.0);
    auto layOutAndPreview = [&]
    {
        const auto outcome =
            runSteps(KvGrooveLayoutVariant::vms80(), sample_rate, program({&first, &second}, {100000, 70001}, 170001));
        EXPECT_FALSE(outcome.error);
        const KV::Data::KvStereoBuffer preview = renderPreview(sample_rate);
        std::vector<float> samples;
        for (int c = 0; c < preview.getNumChannels(); ++c)
            samples.insert(samples.end(), preview.getReadPointer(c), preview.getReadPointer(c) + preview.getNumSamples());
        return std::pair(m_groove.getHash(), samples);
    };
    const auto several = layOutAndPreview();
    decltype(layOutAndPreview()) single;
    onOneCore([&] { single = layOutAndPreview(); });

    EXPECT_EQ(single.first, several.first);
    ASSERT_EQ(single.second.size(), several.second.size());
    EXPECT_TRUE(std::memcmp(single.second.data(), several.second.data(), single.second.size() * sizeof(float)) == 0);
}

// Depth and pitch are worked out beside the walls, each as soon as what it
// reads is done. The groove must be the one the steps give one after the
// other on the laid-out walls: basic depth, limiter, second width over safety
// groove, lead-in and markers; safety and lead-in pitch, pitch control,
// marker pitch. A track shorter than the marker time makes two marker
// stretches overlap, so the order of the additions shows.
TEST_F(KvGrooveLayoutStepsTest, DepthAndPitchAreTheStepsOneAfterTheOtherOnTheLaidOutWalls)
{
    using KV::Test::assign;
    using KV::SignalProcessing::KvGrooveProfiles;
    using KV::SignalProcessing::KvLandPredictionWeights;
    assign(layout().m_pitch_control_settings.m_automation_enabled, true);
    // 4 kHz: J = 7200, H = 3600, marker M = round(0.9 / 1.8 * 7200) = 3600.
    const double sample_rate = 4000.0;
    const int revolution = 7200;
    const int marker = 3600;
    const auto first = musicLike(6 * revolution, sample_rate, 0.35);
    const auto second = sineTrack(2000, 0.3, 9.0);
    const auto third = musicLike(4 * revolution + 123, sample_rate, 0.3);
    const std::vector<int> lengths{first.getNumSamples(), second.getNumSamples(), third.getNumSamples()};
    const int program_length = lengths[0] + lengths[1] + lengths[2];
    const auto variant = KvGrooveLayoutVariant::vms80();

    auto check = [&]
    {
        const auto outcome =
            runSteps(variant, sample_rate, program({&first, &second, &third}, lengths, program_length));
        ASSERT_FALSE(outcome.error);
        ASSERT_EQ(outcome.progress, kCompleteRun);
        const int start = m_groove.audio_start_sample;
        const int safety = static_cast<int>(1.4 * revolution);
        const int lead_in = start - safety;
        const int total = start + program_length;

        KvGrooveBuffer reference(total);
        for (const int c : {KvGrooveBuffer::kLeft, KvGrooveBuffer::kRight})
            std::copy_n(channel(c), total, reference.getWritePointer(c));
        KvGrooveProfiles steps(reference, sample_rate, revolution);
        const double extra = R::second_width * 0.5 - R::basic_width * 0.5;
        steps.setDepth(0, total, false, false, R::basic_width * 0.5);
        ASSERT_TRUE(steps.limitDepth(0, total, R::basic_width * 0.5 - R::min_depth_reduction * 0.5));
        steps.addDepth(0, safety, false, false, extra);
        steps.addDepth(safety, lead_in, false, true, extra);
        const std::vector<int> boundaries{start + lengths[0], start + lengths[0] + lengths[1]};
        for (const int boundary : boundaries)
            steps.addDepth(boundary - marker, marker, true, true, extra);
        steps.setPitch(0, safety, false, false, R::second_width + 0.01);
        steps.setPitch(safety, lead_in, true, false, R::lead_in_pitch);
        const auto weights =
            variant.weighted_land_prediction ? KvLandPredictionWeights::fromOffsets(0.0, 0.0) : KvLandPredictionWeights{};
        ASSERT_TRUE(steps.controlPitch(start, program_length, R::min_land, weights, R::second_width * 0.5));
        for (const int boundary : boundaries)
            steps.addPitch(boundary - marker, marker, true, true, R::marker_pitch);

        for (const int c : {KvGrooveBuffer::kDepth, KvGrooveBuffer::kPitch})
        {
            SCOPED_TRACE(c == KvGrooveBuffer::kDepth ? "depth" : "pitch");
            const std::vector<float> laid_out(channel(c), channel(c) + total);
            const std::vector<float> expected(reference.getReadPointer(c), reference.getReadPointer(c) + total);
            const auto differ = std::mismatch(laid_out.begin(), laid_out.end(), expected.begin());
            EXPECT_TRUE(differ.first == laid_out.end()) << "first difference at sample " << differ.first - laid_out.begin();
        }
    };
    {
        SCOPED_TRACE("several cores");
        check();
    }
    SCOPED_TRACE("one core");
    onOneCore(check);
}
