#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <vector>

#include "Source/UserInterface/Sections/Control/KvControlBarTestSupport.h"
#include "Support/UI/KvHeldAudio.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Sections/Control/KvMeterSection.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "UserInterface/Sections/Control/KvTransportControlSection.h"

namespace
{
using KV::UI::KvMeterSection;

constexpr juce::uint32 meter_frame = 0xFF101010;   // style colour 18
constexpr juce::uint32 meter_stopped = 0xFF808080; // style colour 3
constexpr juce::uint32 meter_peak = 0xFF79C4E4;    // style colour 2
constexpr juce::uint32 meter_red = 0xFFE10B0B;     // style colour 40

// The bar fill at a pixel row: the style gradient's stops (dark blue, green,
// the colour maps' red) spread from the bar's bottom edge to its top edge.
juce::Colour meterGradientAt(float y, float bottom, float top)
{
    const double position = juce::jlimit(0.0, 1.0, static_cast<double>((bottom - y) / (bottom - top)));
    const juce::Colour stops[] = {juce::Colour(0xFF004079), juce::Colour(0xFF5DDF7D), juce::Colour(0xFFE41253)};
    if (position <= 0.5)
        return stops[0].interpolatedWith(stops[1], static_cast<float>(position / 0.5));
    return stops[1].interpolatedWith(stops[2], static_cast<float>((position - 0.5) / 0.5));
}

// The meter as a seam sees a display of another density.
class KvMeterOnDenseDisplay : public KvMeterSection
{
protected:
    float getDisplayScale() const override { return 2.0f; }
};

class KvMeterSectionTest : public KV::Test::KvUITest
{
protected:
    juce::Image paintMeter(KvMeterSection& meter)
    {
        return meter.createComponentSnapshot(meter.getLocalBounds(), true, 1.0f);
    }

    KV::Test::KvFakeAudioController m_audio;
    KV::Test::KvInterfaceSwap<KvIAudioController> m_audio_swap{&m_audio};
};

TEST_F(KvMeterSectionTest, ScaleGivesTheUnlitShareOfABar)
{
    struct Level
    {
        double v;
        double unlit;
    };
    // 1 - min(v, 1.42) / 1.5, and the 0.02 floor.
    const std::vector<Level> levels{{-1.0, 1.0 - 0.02 / 1.5}, {0.0, 1.0 - 0.02 / 1.5}, {0.019, 1.0 - 0.02 / 1.5},
                                    {0.02, 1.0 - 0.02 / 1.5}, {0.75, 0.5},           {1.0, 1.0 / 3.0},
                                    {1.42, 0.08 / 1.5},       {3.0, 0.08 / 1.5}};
    for (const auto& level : levels)
        EXPECT_NEAR(KvMeterSection::unlitFraction(level.v), level.unlit, 1e-12) << level.v;
}

TEST_F(KvMeterSectionTest, GeometryAtScaleOneAndTwo)
{
    KvMeterSection meter;
    meter.setSize(50, 300);
    EXPECT_EQ(meter.getScaleImage().getBounds(), juce::Rectangle<int>(0, 0, 50, 300));
    EXPECT_EQ(meter.getBarBounds(0), juce::Rectangle<int>(3, 18, 8, 279));
    EXPECT_EQ(meter.getBarBounds(1), juce::Rectangle<int>(39, 18, 8, 279));

    // Frames (0, 16, 14, 282) and (36, 16, 14, 282): fill in colour 18, a 1 px
    // outline in colour 20 half a pixel inside; nothing around them. The 0 mark
    // lies at 17.5 + 50 * 1.86 = 110.5, half on pixel row 110.
    const auto scale = paintMeter(meter);
    for (const int left : {0, 36})
    {
        KV_EXPECT_PIXEL(scale, left + 0, 100, 0xFF000000);
        KV_EXPECT_PIXEL(scale, left + 2, 100, meter_frame);
        KV_EXPECT_PIXEL(scale, left + 13, 100, 0xFF000000);
        KV_EXPECT_PIXEL(scale, left + 7, 16, 0xFF000000);
        KV_EXPECT_PIXEL(scale, left + 7, 297, 0xFF000000);
        EXPECT_EQ(scale.getPixelAt(left + 7, 15).getAlpha(), 0);
        EXPECT_EQ(scale.getPixelAt(left + 7, 298).getAlpha(), 0);
        KV_EXPECT_PIXEL(scale, left + 2, 109, meter_frame);
        KV_EXPECT_PIXEL(scale, left + 2, 111, meter_frame);
        // Colour 26 (grey 0.35) at half cover over colour 18.
        EXPECT_TRUE(KV::Test::isNearColour(scale.getPixelAt(left + 2, 110),
                                           juce::Colour(meter_frame).interpolatedWith(juce::Colour(0xFF595959), 0.5f), 8))
            << scale.getPixelAt(left + 2, 110).toDisplayString(true);
    }
    EXPECT_EQ(scale.getPixelAt(20, 100).getAlpha(), 0) << "between the frames only labels";

    // The 2 px kept free below the frames are image pixels: half as much at scale 2.
    KvMeterOnDenseDisplay dense;
    dense.setSize(50, 300);
    EXPECT_EQ(dense.getScaleImage().getBounds(), juce::Rectangle<int>(0, 0, 100, 600));
    EXPECT_EQ(dense.getBarBounds(0), juce::Rectangle<int>(3, 18, 8, 280));
    EXPECT_EQ(dense.getBarBounds(1), juce::Rectangle<int>(39, 18, 8, 280));

    // An empty size keeps a 1 x 1 image and no bars.
    meter.setSize(0, 300);
    EXPECT_EQ(meter.getScaleImage().getBounds(), juce::Rectangle<int>(0, 0, 1, 1));
    EXPECT_TRUE(meter.getBarBounds(0).isEmpty());
    m_audio.setLevels(1.0f, 1.0f);
    juce::Image nothing(juce::Image::ARGB, 4, 4, true);
    {
        juce::Graphics g(nothing);
        meter.paintEntireComponent(g, false);
    }
    EXPECT_EQ(nothing.getPixelAt(1, 1).getAlpha(), 0) << "an empty meter paints nothing";
}

TEST_F(KvMeterSectionTest, PaintsLevelsPeaksAndOverMarksAtTheirPixels)
{
    KvMeterSection meter;
    meter.setSize(50, 300);
    // Frames at (0, 16, 14, 282) and (36, 16, 14, 282); bars (3, 18, 8, 279) and (39, 18, 8, 279).
    struct Probe
    {
        int y;
        juce::Colour colour;
    };
    struct LevelCase
    {
        const char* name;
        float vu;
        float peak;
        std::vector<Probe> probes;
    };
    const float bottom = 297.0f;
    const float top = 18.0f;
    const std::vector<LevelCase> cases{
        // Stopped: the minimum lit height (round(279 * 0.98667) = 275 unlit) in grey, no peak mark.
        {"stopped", -1.0f, -1.0f, {{292, juce::Colour(meter_frame)}, {294, juce::Colour(meter_stopped)}, {21, juce::Colour(meter_frame)}}},
        // 1.0 lights from y 111 (93 unlit px); the peak of 1.2 sits at 18 + 279 * 0.2 = 73.8.
        {"zero mark",
         1.0f,
         1.2f,
         {{109, juce::Colour(meter_frame)},
          {111, meterGradientAt(111.0f, bottom, top)},
          {200, meterGradientAt(200.0f, bottom, top)},
          {74, juce::Colour(meter_peak)},
          {71, juce::Colour(meter_frame)},
          {21, juce::Colour(meter_frame)}}},
        // 1.4125 is below +3 dB: 16 px unlit, no over mark.
        {"just below +3 dB", 1.4125f, 0.0f, {{33, juce::Colour(meter_frame)}, {35, meterGradientAt(35.0f, bottom, top)}, {21, juce::Colour(meter_frame)}}},
        // 1.4126 latches the 8 x 4 over mark at (3, 20).
        {"over", 1.4126f, 0.0f, {{21, juce::Colour(meter_red)}, {35, meterGradientAt(35.0f, bottom, top)}}},
        // The mark stays after the level falls.
        {"latched", 0.5f, 0.0f, {{21, juce::Colour(meter_red)}, {100, juce::Colour(meter_frame)}}},
    };
    for (const auto& entry : cases)
    {
        m_audio.setLevels(entry.vu, entry.peak);
        const auto image = paintMeter(meter);
        for (const int x : {6, 42})
            for (const auto& probe : entry.probes)
                EXPECT_TRUE(KV::Test::isNearColour(image.getPixelAt(x, probe.y), probe.colour, 6))
                    << entry.name << ": pixel (" << x << ", " << probe.y << ") is "
                    << image.getPixelAt(x, probe.y).toDisplayString(true) << ", expected "
                    << probe.colour.toDisplayString(true);
    }

    // 1.42 and above never fill the bar: round(279 * 0.05333) = 15 px stay unlit.
    m_audio.setLevels(1.42f, 0.0f);
    auto image = paintMeter(meter);
    KV_EXPECT_PIXEL(image, 6, 32, meter_frame);
    EXPECT_TRUE(KV::Test::isNearColour(image.getPixelAt(6, 34), meterGradientAt(34.0f, bottom, top), 6));

    // A level that is not a number lights nothing.
    meter.resetClipIndicators();
    m_audio.setLevels(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN());
    image = paintMeter(meter);
    KV_EXPECT_PIXEL(image, 6, 295, meter_frame);
    KV_EXPECT_PIXEL(image, 6, 21, meter_frame);
}

TEST_F(KvMeterSectionTest, AClickClearsTheOverMarks)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KvMeterSection meter;
    KV::Test::KvTestWindow window(meter, 50, 300);
    meter.setBounds(0, 0, 50, 300);
    m_audio.setLevels(1.5f, 1.5f);
    KV_EXPECT_PIXEL(paintMeter(meter), 6, 21, meter_red);
    m_audio.setLevels(0.5f, 0.0f);
    KV_EXPECT_PIXEL(paintMeter(meter), 42, 21, meter_red);
    KV::Test::clickMouse(meter, {25, 150});
    const auto image = paintMeter(meter);
    KV_EXPECT_PIXEL(image, 6, 21, meter_frame);
    KV_EXPECT_PIXEL(image, 42, 21, meter_frame);
}

TEST_F(KvMeterSectionTest, MutedFillsBothBarsRedAndWritesMuted)
{
    KvMeterSection meter;
    meter.setSize(50, 300);
    m_audio.setLevels(1.5f, 1.2f);
    paintMeter(meter);
    m_audio.m_muted = true;
    auto image = paintMeter(meter);
    for (const int x : {4, 40})
    {
        KV_EXPECT_PIXEL(image, x, 25, meter_red);
        KV_EXPECT_PIXEL(image, x, 280, meter_red);
    }
    // Letters at baselines 68 ... 128.
    EXPECT_TRUE(KV::Test::areaHoldsColour(image, {3, 55, 8, 75}, juce::Colours::white, 40));
    EXPECT_TRUE(KV::Test::areaHoldsColour(image, {39, 55, 8, 75}, juce::Colours::white, 40));
    // Unmuted, the latched over marks show again.
    m_audio.m_muted = false;
    image = paintMeter(meter);
    KV_EXPECT_PIXEL(image, 6, 21, meter_red);
    KV_EXPECT_PIXEL(image, 6, 200, meterGradientAt(200.0f, 297.0f, 18.0f).getARGB());
}

TEST_F(KvMeterSectionTest, ScreenshotOfFourMeterStates)
{
    struct State
    {
        float vu;
        float peak;
        bool muted;
    };
    const std::vector<State> states{{-1.0f, -1.0f, false}, {1.0f, 1.1f, false}, {1.5f, 1.42f, false}, {0.8f, 1.0f, true}};
    juce::Image sheet(juce::Image::ARGB, 60 * static_cast<int>(states.size()), 300, true);
    {
        juce::Graphics g(sheet);
        g.fillAll(juce::Colour(0xFF1B1B1B));
        for (std::size_t i = 0; i < states.size(); ++i)
        {
            KvMeterSection meter;
            meter.setSize(50, 300);
            m_audio.setLevels(states[i].vu, states[i].peak);
            m_audio.m_muted = states[i].muted;
            g.drawImageAt(paintMeter(meter), 60 * static_cast<int>(i) + 5, 0);
        }
    }
    KV::Test::writeArtefact(sheet, "meters.png");
    KV_EXPECT_PIXEL(sheet, 5 + 6, 294, meter_stopped);
    KV_EXPECT_PIXEL(sheet, 5 + 6, 109, meter_frame);
    EXPECT_TRUE(KV::Test::isNearColour(sheet.getPixelAt(65 + 6, 111), meterGradientAt(111.0f, 297.0f, 18.0f), 6));
    KV_EXPECT_PIXEL(sheet, 125 + 6, 21, meter_red);
    KV_EXPECT_PIXEL(sheet, 185 + 6, 200, meter_red);
}

// Lit rows of the bar's column x: from the first row, counted down from the
// bar's top, that shows the fill, to the bar's bottom.
int litRows(const juce::Image& image, const juce::Rectangle<int>& bar, int x)
{
    const auto bottom = static_cast<float>(bar.getBottom());
    const auto top = static_cast<float>(bar.getY());
    for (int y = bar.getY(); y < bar.getBottom(); ++y)
        if (KV::Test::isNearColour(image.getPixelAt(x, y), meterGradientAt(static_cast<float>(y), bottom, top), 8))
            return bar.getBottom() - y;
    return 0;
}

// "mm:ss.mmm" of a sample count at 48 kHz, truncated.
std::string timeTextAt48k(int samples)
{
    const long long millis = static_cast<long long>(samples) * 1000 / 48000;
    char text[32];
    std::snprintf(text, sizeof(text), "%02lld:%02lld.%03lld", millis / 60000, (millis / 1000) % 60, millis % 1000);
    return text;
}

class KvMeterPlaybackTest : public KV::Test::KvUITest
{
protected:
    void TearDown() override { m_real->stopPlayback(); }

    KvIAudioController* m_real = InterfaceManager().getInterface<KvIAudioController>();
};

// The Null device plays a generated side in real time: the time display
// follows the play position tick by tick, and every paint of the meter lights
// as much of each bar as the scale gives for the level read in that paint.
TEST_F(KvMeterPlaybackTest, TimeDisplayAndMeterFollowAPlayingSide)
{
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(48000.0));
    {
        using namespace KV::ProjectHandling;
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(AccessType::Write));
        // Ten seconds of a 1 kHz sine at half scale on both channels.
        const int length = 10 * 48000;
        KV::Data::KvTrack track("sine", "Sine", 0, length);
        auto& audio = track.getAudioBufferRef();
        audio.setSize(2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                audio.setSample(c, i, static_cast<float>(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0)));
        lock.getAccess().getCurrentSide().addTrack(track);
    }
    ASSERT_TRUE(KV::Test::deliverPosted());
    auto* listener = dynamic_cast<KV::StateMachine::KvIStateMachineListener*>(m_real);
    ASSERT_NE(listener, nullptr);
    listener->StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);

    KV::Test::KvRecordingAudioController recorder(*m_real);
    // The peak marks would cover the top of the lit part they follow.
    recorder.m_hide_peaks = true;
    KV::Test::KvInterfaceSwap<KvIAudioController> swap(&recorder);
    KV::UI::KvTransportControlSection bar;
    bar.setBounds(0, 0, 592, 35);
    KvMeterSection meter;
    meter.setBounds(0, 0, 50, 300);
    auto& time = *dynamic_cast<juce::Label*>(bar.getChildComponent(0));

    // The device plays a tick's blocks at a time: the side cannot end before
    // the ticks, however slowly a busy machine paints them.
    KV::Test::KvHeldAudio held;
    m_real->setPlayheadPosition(0);
    m_real->startPlayback();
    ASSERT_TRUE(m_real->isPlaying());
    int previous_position = -1;
    int advancing_ticks = 0;
    int lit_paints = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while ((advancing_ticks < 10 || lit_paints < 10) && juce::Time::getMillisecondCounter() < deadline)
    {
        ASSERT_TRUE(held.play(6));
        bar.updateTimeDisplay();
        EXPECT_EQ(time.getText().toStdString(), timeTextAt48k(recorder.m_last_position));
        if (recorder.m_last_position > previous_position && previous_position >= 0)
            ++advancing_ticks;
        previous_position = recorder.m_last_position;

        const auto image = meter.createComponentSnapshot(meter.getLocalBounds(), true, 1.0f);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto bar_area = meter.getBarBounds(channel);
            const float v = recorder.m_last_vu[static_cast<std::size_t>(channel)];
            if (v < 0.0f)
                continue;
            const int h = bar_area.getHeight();
            const int expected = h - std::min(h, static_cast<int>(std::lround(h * KvMeterSection::unlitFraction(v))));
            EXPECT_EQ(litRows(image, bar_area, bar_area.getX() + 3), expected) << "level " << v;
            if (channel == 0 && v > 0.1f)
                ++lit_paints;
        }
    }
    EXPECT_GE(advancing_ticks, 10) << "the play position advanced with the ticks";
    EXPECT_GE(lit_paints, 10) << "the meter showed the sine";
}
// A side whose master clips on short peaks while its level stays low (a
// track gain pushing a mix past full scale): playing it latches the over mark
// of the channel that clips, though the level alone never reaches it.
TEST_F(KvMeterPlaybackTest, PeaksBeyondFullScaleLightTheOverMark)
{
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(48000.0));
    {
        using namespace KV::ProjectHandling;
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(AccessType::Write));
        // Ten seconds of a quiet 1 kHz sine on both channels; the left one
        // peaks at 1.05 for one sample every 10 ms.
        const int length = 10 * 48000;
        KV::Data::KvTrack track("spikes", "Spikes", 0, length);
        auto& audio = track.getAudioBufferRef();
        audio.setSize(2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                audio.setSample(c, i, static_cast<float>(0.05 * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0)));
        for (int i = 240; i < length; i += 480)
            audio.setSample(0, i, 1.05f);
        lock.getAccess().getCurrentSide().addTrack(track);
    }
    ASSERT_TRUE(KV::Test::deliverPosted());
    auto* listener = dynamic_cast<KV::StateMachine::KvIStateMachineListener*>(m_real);
    ASSERT_NE(listener, nullptr);
    listener->StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);

    KvMeterSection meter;
    meter.setBounds(0, 0, 50, 300);
    // A tenth of a second plays, then the device holds: the side plays on
    // until the meter's timer has read the peaks.
    KV::Test::KvHeldAudio held;
    m_real->setPlayheadPosition(0);
    m_real->startPlayback();
    ASSERT_TRUE(m_real->isPlaying());
    ASSERT_TRUE(held.play(10));
    // Painted as the meter's timer paints it, until the left mark shows.
    juce::Image image;
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&]
        {
            image = meter.createComponentSnapshot(meter.getLocalBounds(), true, 1.0f);
            return KV::Test::isNearColour(image.getPixelAt(6, 21), juce::Colour(meter_red), 6);
        },
        std::chrono::seconds(8)));
    KV_EXPECT_PIXEL(image, 6, 21, meter_red);
    KV_EXPECT_PIXEL(image, 42, 21, meter_frame);
    m_real->stopPlayback();
    ASSERT_TRUE(KV::Test::writeArtefact(image, "meter-clipped-left.png").existsAsFile());
}
} // namespace
