/*
 * Checks how wall positions in mm become a stereo listening preview: the difference between
 * neighbouring audio samples is scaled to a level, and playback filters, which debug switches can
 * skip, and a safety limiter shape the result. The first fixture builds a groove in memory, writes
 * the lathe and debug settings and renders into m_preview, which the tests compare with levels
 * worked out independently. makeGroove has to come before render, because it also sets the rate
 * that render passes on. The second fixture runs the same class by side index on project data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Tracks/KvStereoBuffer.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "SignalProcessing/Preview/KvGroovePreview.h"
#include "Source/Components/ProjectData/Typewrapper/KvProjectDataTestEnvironment.h"
#include "Source/SignalProcessing/Analysis/KvGrooveSideTestFixture.h"
#include "Source/SignalProcessing/Analysis/KvRecordingJobControl.h"
#include "Source/SignalProcessing/Common/KvDspTestSupport.h"

namespace
{
using KV::Data::KvGrooveBuffer;
using KV::SignalProcessing::KvGroovePreview;
using KV::Test::KvRecordingJobControl;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

constexpr int AudioStart = 20;
// 4 dB above full scale as a linear value, 10^(4/20) = 1.585.
const double LimiterThreshold = std::pow(10.0, 4.0 / 20.0);

// Full scale per mm of wall step: the stylus velocity (cm/s) of the step over
// the peak velocity, times the input sensitivity as a linear gain.
double fullScalePerMillimetre(double rate, double peak_velocity, double decibels)
{
    // A step in mm per sample times the rate is mm/s, and the division by 10 makes it cm/s;
    // sqrt2/2 is the cosine of 45 degrees. At 48 kHz this gives 3394 cm/s per mm, so at a peak
    // velocity of 8 cm/s and 0 dB the function returns 424.3, and a step of 0.0001 mm becomes a
    // level of 0.042.
    const double velocity_per_mm = rate * (std::numbers::sqrt2 / 2.0) / 10.0;
    return velocity_per_mm / peak_velocity * std::pow(10.0, decibels / 20.0);
}

class KvGroovePreviewTest : public KV::Test::KvProjectDataTestEnvironment
{
protected:
    void SetUp() override
    {
        KvProjectDataTestEnvironment::SetUp();
        m_settings = std::make_unique<KV::Data::KvProjectSettings>();
    }
    void TearDown() override
    {
        // Released before the base class tears its environment down; left to the fixture's
        // destructor, the settings would outlive that environment.
        m_settings.reset();
        KvProjectDataTestEnvironment::TearDown();
    }

    // A groove with `count` audio samples after AudioStart lead-in samples
    // and ten lead-out samples; the walls are given per audio sample.
    void makeGroove(double rate, int count, const std::function<float(int)>& left,
                    const std::function<float(int)>& right)
    {
        // render() takes the rate from m_rate and not from the groove, so both are set here. A
        // test that needs a bad rate changes m_rate after this call.
        m_rate = rate;
        m_groove = KvGrooveBuffer(AudioStart + count + 10);
        m_groove.sample_rate = rate;
        m_groove.audio_start_sample = AudioStart;
        m_groove.audio_sample_count = count;
        // The lead-in and lead-out move too; none of it may reach the preview.
        for (int i = 0; i < m_groove.getNumSamples(); ++i)
        {
            // A large offset makes a leak obvious: at 48 kHz, 8 cm/s and 0 dB, a jump from 0.5 mm
            // to a wall at 0 is about 212 times full scale before any limiting.
            m_groove.setSample(0, i, 0.5f);
            m_groove.setSample(1, i, -0.5f);
        }
        for (int i = 0; i < count; ++i)
        {
            m_groove.setSample(0, AudioStart + i, left(i));
            m_groove.setSample(1, AudioStart + i, right(i));
        }
    }

    // Walls whose stylus velocity is a sine of the given full-scale amplitude.
    void makeSineGroove(double rate, int count, double frequency, double amplitude)
    {
        // Inverts the scaling for a peak velocity of 8 cm/s and 0 dB, so the amplitude holds only
        // if the caller also uses setLathe(8.0, 0.0). At 96 kHz, an amplitude of 0.1 needs steps
        // of up to 0.1 / 848.5 = 0.000118 mm.
        const double step_scale = amplitude / fullScalePerMillimetre(rate, 8.0, 0.0);
        std::vector<float> wall(static_cast<std::size_t>(count), 0.0f);
        double position = 0.0;
        for (int i = 1; i < count; ++i)
        {
            // The wall is the running sum of the wanted velocity, so the difference of samples i -
            // 1 and i gives the sine back. Summing in double keeps float rounding from building up
            // along the groove.
            position += step_scale * std::sin(2.0 * std::numbers::pi * frequency * i / rate);
            wall[static_cast<std::size_t>(i)] = static_cast<float>(position);
        }
        makeGroove(rate, count, [&](int i) { return wall[static_cast<std::size_t>(i)]; },
                   [&](int i) { return -wall[static_cast<std::size_t>(i)]; });
    }

    void setLathe(double peak_velocity, double decibels)
    {
        auto& lathe = m_settings->m_layout_settings.m_lathe_settings;
        // Raw writes: a project file may carry values outside the ranges.
        lathe.m_peak_velocity.getValueRef() = units::velocity::centimeters_per_second_t(peak_velocity);
        lathe.m_input_sensitivity.getValueRef() = units::KV::level::pseudo_dB_t(decibels);
    }

    void bypassFilters(bool bypass)
    {
        m_settings->m_debug_settings.m_debug_bypass_pre_processing.set(bypass, ChangeOptions::None,
                                                                       ChangeSource::Setter);
    }

    void render(KvRecordingJobControl& job)
    {
        // The preview buffer is reused between renders, so the tests that loop over several
        // grooves also show that it takes the new length.
        KvGroovePreview(m_groove, m_preview, *m_settings, m_rate, "A").run(job.job);
    }

    void render()
    {
        KvRecordingJobControl job;
        render(job);
    }

    std::unique_ptr<KV::Data::KvProjectSettings> m_settings;
    KvGrooveBuffer m_groove;
    KV::Data::KvStereoBuffer m_preview;
    double m_rate = 48000.0;
};

TEST_F(KvGroovePreviewTest, ConstantWallStepsGiveAConstantScaledLevel)
{
    struct Case
    {
        double rate;
        double peak_velocity;
        double decibels;
        float left_step;
        float right_step;
        bool concentric; // the other debug switch that skips the filters
    };
    const Case cases[] = {
        {96000.0, 8.0, 0.0, 1.0e-4f, -2.0e-4f, false},
        {48000.0, 5.0, -6.0, 2.0e-4f, 5.0e-5f, false},
        {44100.0, 20.0, 12.0, -1.0e-4f, 1.0e-4f, true},
    };
    for (const auto& c : cases)
    {
        makeGroove(c.rate, 1000, [&](int i) { return c.left_step * i; }, [&](int i) { return c.right_step * i; });
        setLathe(c.peak_velocity, c.decibels);
        // One switch is on and the other off in each case, so either must skip the filters by
        // itself. Both are written in each pass because the settings persist through the loop.
        bypassFilters(!c.concentric);
        m_settings->m_debug_settings.m_debug_write_concentric_groove.set(c.concentric, ChangeOptions::None,
                                                                         ChangeSource::Setter);
        render();

        ASSERT_EQ(m_preview.getNumChannels(), 2);
        ASSERT_EQ(m_preview.getNumSamples(), 1000);
        // The first audio sample has no predecessor within the audio, so it has no velocity.
        EXPECT_EQ(m_preview.getSample(0, 0), 0.0f);
        EXPECT_EQ(m_preview.getSample(1, 0), 0.0f);
        const double scale = fullScalePerMillimetre(c.rate, c.peak_velocity, c.decibels);
        for (int i = 1; i < 1000; ++i)
        {
            // The relative tolerance covers the rounding of float positions: near 0.1 mm,
            // neighbouring floats lie about 7e-9 mm apart, or 0.007 % of a 0.0001 mm step.
            ASSERT_NEAR(m_preview.getSample(0, i), c.left_step * scale, std::abs(c.left_step * scale) * 2e-3) << i;
            ASSERT_NEAR(m_preview.getSample(1, i), c.right_step * scale, std::abs(c.right_step * scale) * 2e-3) << i;
        }
    }
}

TEST_F(KvGroovePreviewTest, InputSensitivityAtMinus100DecibelsMutesThePreview)
{
    // The gain formula alone would leave about 4e-6 at -100 dB, so an exact 0 there shows a real
    // cut-off, while -99 dB must still give a tiny signal.
    for (const double decibels : {-100.0, -120.0, -99.0})
    {
        makeGroove(48000.0, 200, [](int i) { return 1.0e-3f * i; }, [](int i) { return -1.0e-3f * i; });
        setLathe(8.0, decibels);
        bypassFilters(true);
        render();
        const float peak = m_preview.getMagnitude(0, m_preview.getNumSamples());
        if (decibels <= -100.0)
            EXPECT_EQ(peak, 0.0f) << decibels;
        else
            EXPECT_GT(peak, 0.0f) << decibels;
    }
}

TEST_F(KvGroovePreviewTest, PlaybackFiltersFollowTheRiaaCurve)
{
    // Playback response normalised to 1 kHz at 96 kHz; the DC blocker's
    // corner (about 7.6 Hz) costs less than 0.03 dB at 100 Hz.
    const std::pair<double, double> points[] = {{100.0, 13.24}, {1000.0, 0.0}, {10000.0, -13.90}};
    const double rate = 96000.0;
    const int count = 48000;
    const double amplitude = 0.1; // stays under the limiter even with the bass boost
    for (const auto& [frequency, expected_db] : points)
    {
        makeSineGroove(rate, count, frequency, amplitude);
        setLathe(8.0, 0.0);
        bypassFilters(false);
        // The measured half lasts 0.25 s, which is 25, 250 and 2500 whole cycles at the three
        // frequencies, so the RMS has no part-cycle error. The expected gain of 13.24 dB raises
        // the amplitude from 0.1 to about 0.46, well below 1.585.
        render();
        // The second half: the filters have settled.
        const double level = KV::Test::rms(m_preview, 0, count / 2, count / 2) / (amplitude / std::numbers::sqrt2);
        EXPECT_NEAR(KV::Test::toDecibels(level), expected_db, 0.1) << frequency;
        const double right = KV::Test::rms(m_preview, 1, count / 2, count / 2) / (amplitude / std::numbers::sqrt2);
        EXPECT_NEAR(KV::Test::toDecibels(right), expected_db, 0.1) << frequency;
    }
}

TEST_F(KvGroovePreviewTest, DcBlockerRemovesASteadyWallDrift)
{
    // A constant velocity is a constant offset before the filters.
    makeGroove(48000.0, 48000, [](int i) { return 1.0e-5f * i; }, [](int i) { return 0.0f * i; });
    setLathe(8.0, 0.0);
    bypassFilters(false);
    render();
    // The drift alone is a level of 0.00001 * 424.3 = 0.0042, already above this bound before any
    // bass boost. The check starts after 40000 samples, 0.83 s, to let the filters settle.
    EXPECT_LT(m_preview.getMagnitude(0, 40000, 8000), 1.0e-3f);
}

TEST_F(KvGroovePreviewTest, SafetyLimiterSilencesSamplesAboveFourDecibels)
{
    // At 1 kHz the playback curve has a gain of 0 dB, so the amplitude of 2 reaches the limiter
    // unchanged.
    makeSineGroove(48000.0, 9600, 1000.0, 2.0);
    setLathe(8.0, 0.0);
    bypassFilters(false);
    render();
    int silenced = 0;
    for (int i = 4800; i < 9600; ++i)
    {
        const float value = m_preview.getSample(0, i);
        EXPECT_LE(std::abs(value), LimiterThreshold) << i;
        // Counting exact zeros tells silencing from clipping, which would leave samples at the
        // threshold instead. With 48 samples per cycle, one sample more or less shifts the share
        // by 0.021, hence the tolerance of 0.03.
        silenced += value == 0.0f ? 1 : 0;
    }
    // A sine of amplitude 2 spends 2/pi * acos(1.585/2) = 42 % of its time above 1.585.
    EXPECT_NEAR(silenced / 4800.0, 2.0 / std::numbers::pi * std::acos(LimiterThreshold / 2.0), 0.03);
}

TEST_F(KvGroovePreviewTest, StopDuringVelocityLeavesTheRestSilentAndStillFilters)
{
    // 8001 samples make 8000 steps. The constant slope gives a nonzero level after the first
    // sample, and with the filters bypassed nothing rings on, so the first later zero marks where
    // the work stopped.
    makeGroove(48000.0, 8001, [](int i) { return 1.0e-4f * i; }, [](int i) { return 1.0e-4f * i; });
    setLathe(8.0, 0.0);
    bypassFilters(true);
    KvRecordingJobControl job;
    job.stopAtProgress(45); // 10 at the start, then 70 over 8000 samples
    render(job);

    int written = 0;
    while (written + 1 < 8001 && m_preview.getSample(0, written + 1) != 0.0f)
        ++written;
    // Progress 45 is reached after (45 - 10) / 70 * 8000 = 4000 samples; the margin allows for the
    // stop being noticed somewhat early or late.
    EXPECT_GT(written, 3000);
    EXPECT_LT(written, 5000);
    for (int i = written + 1; i < 8001; ++i)
        ASSERT_EQ(m_preview.getSample(0, i), 0.0f) << i;
    EXPECT_TRUE(job.reportsRiseStrictly());
    EXPECT_LT(job.job.m_progress_value.load(), 100);

    // With the filters, the stop leaves their 20 % still to report.
    bypassFilters(false);
    KvRecordingJobControl filtered;
    filtered.stopAtProgress(45);
    render(filtered);
    // Guards the unsigned index n - 4 below from wrapping around.
    ASSERT_GE(filtered.reports.size(), 4u);
    const auto n = filtered.reports.size();
    // The last three increments must add up to the filters' 20 %, the final one being 5, which
    // shows that the filter stages still ran after the stop.
    EXPECT_EQ(filtered.reports[n - 1] - filtered.reports[n - 4], 20);
    EXPECT_EQ(filtered.reports[n - 1] - filtered.reports[n - 2], 5);
}

TEST_F(KvGroovePreviewTest, ProgressReachesTheMaximumWithoutPassingIt)
{
    // Counts of 0 and 1 have no step to report on, 2 has a single one for the whole velocity
    // share, and 12345 gives 12344 steps, which 70 does not divide evenly. The end value must be
    // 100 in all of them, without a repeated report.
    for (const int count : {0, 1, 2, 79, 81, 12345})
    {
        makeGroove(48000.0, count, [](int i) { return 1.0e-6f * i; }, [](int) { return 0.0f; });
        setLathe(8.0, 0.0);
        bypassFilters(false);
        KvRecordingJobControl job;
        render(job);
        EXPECT_EQ(m_preview.getNumSamples(), count);
        EXPECT_EQ(job.job.m_progress_value.load(), 100) << count;
        EXPECT_TRUE(job.reportsRiseStrictly()) << count;
    }
}

TEST_F(KvGroovePreviewTest, ShortGrooveGivesSilentSamples)
{
    makeGroove(48000.0, 1, [](int) { return 0.3f; }, [](int) { return -0.3f; });
    setLathe(8.0, 0.0);
    bypassFilters(false);
    render();
    ASSERT_EQ(m_preview.getNumSamples(), 1);
    EXPECT_EQ(m_preview.getSample(0, 0), 0.0f);
    EXPECT_EQ(m_preview.getSample(1, 0), 0.0f);
}

TEST_F(KvGroovePreviewTest, PeakVelocityOrRateThatCannotScaleIsAConfigurationError)
{
    makeGroove(48000.0, 100, [](int i) { return 1.0e-4f * i; }, [](int) { return 0.0f; });
    // Zero cannot be divided by, a negative value would invert the signal, and NaN makes a plain
    // comparison with zero false, so it needs to be caught as well.
    for (const double peak_velocity : {0.0, -8.0, std::nan("")})
    {
        setLathe(peak_velocity, 0.0);
        EXPECT_THROW(render(), KV::ErrorHandling::KvError) << peak_velocity;
    }
    // A valid peak velocity is restored first, so that the rate is the one remaining cause for the
    // exception. The groove's own sample_rate stays at 48000.
    setLathe(8.0, 0.0);
    m_rate = -1.0;
    EXPECT_THROW(render(), KV::ErrorHandling::KvError);
}
} // namespace

namespace
{
// A separate fixture type, because these tests need a project with sides instead of the in-memory
// buffers above.
class KvGroovePreviewSideTest : public KV::Test::KvGrooveSideTestFixture
{
};

// Bound by side index, the preview reads that side's groove, the project's
// settings and the project sample rate, and writes that side's preview.
TEST_F(KvGroovePreviewSideTest, SideIndexBindsToTheProjectsSide)
{
    KvGrooveBuffer groove(110);
    groove.sample_rate = 48000.0;
    groove.audio_start_sample = 10;
    groove.audio_sample_count = 100;
    for (int i = 0; i < 110; ++i)
        groove.setSample(0, i, 1.0e-4f * i);
    auto& side = prepareSide(1, std::move(groove));
    m_handler.getProjectSettings().m_debug_settings.m_debug_bypass_pre_processing.set(true, ChangeOptions::None,
                                                                                        ChangeSource::Setter);

    KvRecordingJobControl job;
    KvGroovePreview(1).run(job.job);

    // Side 0 must stay empty, which would fail if the index were ignored or swapped.
    EXPECT_EQ(m_handler.getProjectData().getSideRef(0).getPreviewBufferRefConst().getNumSamples(), 0);
    const auto& preview = side.getPreviewBufferRefConst();
    ASSERT_EQ(preview.getNumSamples(), 100);
    // Default lathe: peak velocity 8 cm/s, input sensitivity 0 dB.
    EXPECT_NEAR(preview.getSample(0, 50), 1.0e-4 * fullScalePerMillimetre(48000.0, 8.0, 0.0), 1e-3);
}
} // namespace
