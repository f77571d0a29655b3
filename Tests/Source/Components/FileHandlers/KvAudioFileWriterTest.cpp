/*
 * Exports audio through KvAudioFileWriter into a scratch folder, decodes the result and compares
 * it with what was written, across two WAV codings and FLAC. The failure tests use captureError to
 * turn a raised error into a value, then look at the folder to see what survived. The calibration
 * tone is checked in two stages: first the generated buffer against a separately computed formula,
 * then a file against that generated buffer, so the second stage relies on the first. The write
 * limit of KvSafeFileWriter is static state shared by all writers and has to be reset after use.
 */
#include "Components/FileHandlers/KvAudioFileWriter.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"
#include "Support/KvFailedChecks.h"

#include <gtest/gtest.h>

#include <cmath>

using KV::Test::captureError;
using KV::Test::decodeAudioFile;
using Format = KvAudioFileWriter::AudioFormat;

namespace
{
using KV::Test::FileWriteError;
using KvAudioFileWriterTest = KV::Test::KvFileWriterTest;

// One export format with the properties the decoder should report for it. The name is compared
// with the reader's own format name, and floating_point also decides whether the clipping test
// expects clamped values.
struct WriteFormatCase
{
    Format format;
    const char* format_name;
    unsigned int bits;
    bool floating_point;
};

const WriteFormatCase format_cases[] = {
    {Format::WAV32, "WAV file", 32, true},
    {Format::WAV24, "WAV file", 24, false},
    {Format::FLAC, "FLAC file", 24, false},
};

// Written in two calls (a stretch of one buffer, then a whole buffer) and read
// back by the framework's readers: every sample survives unchanged, the
// extreme 24-bit values included.
TEST_F(KvAudioFileWriterTest, RoundTripIsBitExactForEveryExportFormat)
{
    for (const double rate : {44100.0, 96000.0})
        for (const auto& c : format_cases)
        {
            SCOPED_TRACE(std::string(c.format_name) + " " + std::to_string(c.bits) + " @ " + std::to_string(rate));
            auto first = KV::Test::make24BitExactSignal(5000, 2, 7);
            first.setSample(0, 0, -1.0f);
            first.setSample(1, 0, 8388607.0f / 8388608.0f);
            const auto second = KV::Test::make24BitExactSignal(3001, 2, 11);
            const auto file = m_scratch.file("out");  // no extension: the format comes from the argument
            {
                KvAudioFileWriter writer(file, rate, c.format);
                // Takes frames 1000 to 4999, the last 4000 of the 5000 in the buffer.
                writer.write(first, 1000, 4000);
                // A count of 0 means everything from the start frame on, here all 3001 frames. The
                // length check below depends on this.
                writer.write(second, 0, 0);
                writer.finish();
            }
            const auto decoded = decodeAudioFile(file);
            ASSERT_TRUE(decoded.opened);
            EXPECT_EQ(decoded.formatName, c.format_name);
            EXPECT_EQ(decoded.sampleRate, rate);
            EXPECT_EQ(decoded.numChannels, 2);
            EXPECT_EQ(decoded.bitsPerSample, c.bits);
            EXPECT_EQ(decoded.floatingPoint, c.floating_point);
            // Stops the test on a wrong length, because the loops below index 7001 frames without
            // a bounds check of their own.
            ASSERT_EQ(decoded.length, 4000 + 3001);
            int mismatches = 0;
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 7001; ++i)
                {
                    // Maps a file frame back to its source: frame 0 is first[1000], frame 3999 is
                    // first[4999], and frame 4000 is second[0].
                    const float expected = i < 4000 ? first.getSample(channel, 1000 + i) : second.getSample(channel, i - 4000);
                    // Counting differences gives one failure per format instead of up to 14002
                    // messages.
                    mismatches += decoded.samples.getSample(channel, i) != expected;
                }
            EXPECT_EQ(mismatches, 0);
        }
}

TEST_F(KvAudioFileWriterTest, IntegerCodingsClipAndFloatKeepsValues)
{
    juce::AudioBuffer<float> loud(2, 3);
    const float values[] = {1.5f, -2.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        loud.setSample(0, i, values[i]);
        loud.setSample(1, i, -values[i]);
    }
    for (const auto& c : format_cases)
    {
        SCOPED_TRACE(c.format_name + std::to_string(c.bits));
        const auto file = m_scratch.file("loud");
        // The temporary is destroyed at the end of this statement without a call to finish(), so
        // its destructor has to complete the file before the next line decodes it.
        KvAudioFileWriter(file, 48000.0, c.format).write(loud, 0, 0);
        const auto decoded = decodeAudioFile(file);
        ASSERT_EQ(decoded.length, 3);
        for (int i = 0; i < 3; ++i)
        {
            // 24-bit samples run from -8388608 to 8388607 steps of 1/8388608, so -1.0 fits but
            // +1.0 does not. The inputs 1.5, -2.0 and 1.0 therefore come back as 8388607/8388608,
            // -1.0 and 8388607/8388608, while the float file returns them unchanged.
            const float expected = c.floating_point ? values[i] : std::clamp(values[i], -1.0f, 8388607.0f / 8388608.0f);
            EXPECT_EQ(decoded.samples.getSample(0, i), expected);
        }
    }
}

TEST_F(KvAudioFileWriterTest, ReplacesExistingFilesAndCreatesFolders)
{
    const auto file = m_scratch.file("a/b/c/master.wav");
    const auto signal = KV::Test::make24BitExactSignal(100);
    KvAudioFileWriter(file, 48000.0, Format::WAV24).write(signal, 0, 0);
    EXPECT_EQ(decodeAudioFile(file).length, 100);
    // Writes frames 10 to 29 over the 100-frame file. A length of 20 afterwards shows that the old
    // content was replaced, not appended to or partly overwritten.
    KvAudioFileWriter(file, 48000.0, Format::WAV24).write(signal, 10, 20);
    EXPECT_EQ(decodeAudioFile(file).length, 20);
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

// A write that fails anywhere (header, samples, final header patch) raises the
// write error; the earlier export under that name survives and no temporary
// file stays behind. The instance is spent afterwards.
TEST_F(KvAudioFileWriterTest, FailedExportKeepsThePreviousFile)
{
    const auto signal = KV::Test::make24BitExactSignal(20000);
    for (const auto& c : format_cases)
        for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{30}, std::int64_t{40000}, std::int64_t{119999}})
        {
            SCOPED_TRACE(std::string(c.format_name) + std::to_string(c.bits) + " limit " + std::to_string(limit));
            const auto file = m_scratch.file("export.wav");
            // This good export has to come before the limit is set, since it provides the content
            // that must survive.
            KvAudioFileWriter(file, 48000.0, c.format).write(signal, 0, 100);
            const auto before = file.loadFileAsString();

            KvSafeFileWriter::setWriteLimitForTesting(limit);
            // The error may surface in any of the five writes or only in finish(), and a spent
            // writer can raise it again, so the test asks for at least one failure and not an
            // exact number.
            int failures = 0;
            {
                KvAudioFileWriter writer(file, 48000.0, c.format);
                for (int block = 0; block < 5; ++block)
                    failures += captureError([&] { writer.write(signal, 0, 0); }).code == FileWriteError;
                failures += captureError([&] { writer.finish(); }).code == FileWriteError;
            }
            // Lifts the limit only after the writer is destroyed, so its cleanup runs under the
            // failure too. Without this reset, the good export of the next case would also be
            // limited.
            KvSafeFileWriter::setWriteLimitForTesting(-1);

            EXPECT_GE(failures, 1);
            EXPECT_EQ(file.loadFileAsString(), before);
            EXPECT_EQ(m_scratch.entryNames(), juce::StringArray("export.wav"));
        }
}

TEST_F(KvAudioFileWriterTest, RefusedRequestsRaiseTheWriteError)
{
    const auto file = m_scratch.file("refused.wav");
    const auto mono = KV::Test::make24BitExactSignal(100, 1);
    const auto stereo = KV::Test::make24BitExactSignal(100, 2);
    struct Case
    {
        const char* name;
        std::function<void(KvAudioFileWriter&)> action;
    };
    // Each request breaks one precondition: 50 + 51 runs past 100 frames, a start may not be
    // negative, and a mono buffer cannot fill a stereo file. The tone would need 4.8e13 frames,
    // far beyond the int that counts samples in a buffer.
    const Case cases[] = {
        {"stretch past the end", [&](KvAudioFileWriter& w) { w.write(stereo, 50, 51); }},
        {"negative start", [&](KvAudioFileWriter& w) { w.write(stereo, -1, 10); }},
        {"fewer channels than the file", [&](KvAudioFileWriter& w) { w.write(mono, 0, 0); }},
        {"tone too long for one buffer", [&](KvAudioFileWriter& w) { w.writeCalibrationTone(0.0, 1.0e9); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case needs a new writer, because a refused request leaves the instance unusable.
        KvAudioFileWriter writer(file, 48000.0, Format::WAV24);
        const auto raised = captureError([&] { c.action(writer); });
        EXPECT_EQ(raised.code, FileWriteError);
        EXPECT_EQ(raised.filename, file.getFullPathName().toStdString());
        // Spent: later writes fail too, and nothing is left on disk.
        EXPECT_EQ(captureError([&] { writer.write(stereo, 0, 0); }).code, FileWriteError);
        // Checked while the writer is still alive, so the missing file is not merely the result of
        // its destructor.
        EXPECT_FALSE(file.exists());
    }
    EXPECT_EQ(m_scratch.entryNames(), juce::StringArray());
}

TEST_F(KvAudioFileWriterTest, UnknownFormatAssertsAndRefusesToWrite)
{
    KV::Test::KvFailedCheckRecorder checks;
    const auto file = m_scratch.file("unknown.wav");
    // The constructor reports the bad format through a failed check but still yields an object.
    // The write error comes later, from the first write.
    auto writer = KV::Test::failingCheck("Unhandled Audio Format",
                                         [&] { return KvAudioFileWriter(file, 48000.0, static_cast<Format>(7)); });
    EXPECT_EQ(checks.count("Unhandled Audio Format"), 1);
    EXPECT_EQ(captureError([&] { writer.write(KV::Test::make24BitExactSignal(10), 0, 0); }).code, FileWriteError);
    EXPECT_FALSE(file.exists());
}

TEST_F(KvAudioFileWriterTest, FileIsDroppedWhenTheExportIsAbandonedByAnException)
{
    const auto file = m_scratch.file("abandoned.wav");
    try
    {
        KvAudioFileWriter writer(file, 48000.0, Format::WAV32);
        writer.write(KV::Test::make24BitExactSignal(100), 0, 0);
        // Unwinding destroys the writer without finish(), as happens to the temporaries in other
        // tests, but here the unfinished file has to be discarded instead of completed.
        throw std::runtime_error("export cancelled");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(m_scratch.entryNames(), juce::StringArray());
}

TEST_F(KvAudioFileWriterTest, FlacCarriesNoCueMetadata)
{
    juce::StringPairArray metadata;
    metadata.set("NumCuePoints", "1");
    metadata.set("Cue0Identifier", "1");
    metadata.set("Cue0Offset", "10");
    metadata.set("NumCueLabels", "1");
    metadata.set("CueLabel0Identifier", "1");
    metadata.set("CueLabel0Text", "A");
    const auto signal = KV::Test::make24BitExactSignal(100);
    const auto flac = m_scratch.file("x.flac");
    const auto wav = m_scratch.file("x.wav");
    KvAudioFileWriter(flac, 48000.0, 2, Format::FLAC, metadata).write(signal, 0, 0);
    // The WAV export is the control: it shows that the same metadata is well formed and does reach
    // a file, so its absence from the FLAC is down to the format.
    KvAudioFileWriter(wav, 48000.0, 2, Format::WAV24, metadata).write(signal, 0, 0);
    EXPECT_EQ(decodeAudioFile(flac).metadata.getValue("NumCuePoints", "none"), "none");
    EXPECT_EQ(decodeAudioFile(wav).metadata.getValue("NumCuePoints", "none"), "1");
}
} // namespace

namespace
{
// The calibration tone from its definition: a 1000 Hz sine at 10^(dB/20)
// (silence at -100 dB and below), faded in and out with the halves of a
// Blackman window 0.42 - 0.5 cos(2 pi i/(W-1)) + 0.08 cos(4 pi i/(W-1)) of
// one second, or, for a tone under one second, of the tone's even length.
float referenceTone(int i, int n, double rate, double level_db)
{
    const double gain = level_db > -100.0 ? std::pow(10.0, level_db / 20.0) : 0.0;
    const double pi = 3.14159265358979323846;
    const auto sample = static_cast<float>(std::sin(2.0 * pi * 1000.0 * i / rate) * gain);
    const int one_second = static_cast<int>(std::lround(rate));
    // For n = 485 at 48000 Hz, w is 484 and fade is 242: frames 0 to 241 fade in, frame 242 keeps
    // window 1, and frames 243 to 484 fade out. When fade is above zero, w is at least 2, so the
    // division by w - 1 is never by zero.
    const int w = n >= one_second ? one_second : (n / 2) * 2;
    const int fade = w / 2;
    auto blackman = [w, pi](int k) { return 0.42 - 0.5 * std::cos(2.0 * pi * k / (w - 1)) + 0.08 * std::cos(4.0 * pi * k / (w - 1)); };
    double window = 1.0;
    if (i < fade)
        window = blackman(i);
    else if (i >= n - fade)
        window = blackman(w - 1 - (n - 1 - i));
    return static_cast<float>(sample * window);
}

TEST(KvCalibrationToneTest, LevelAndFadesFollowTheFormula)
{
    struct Case
    {
        double rate;
        double level_db;
        double seconds;
        int frames;
    };
    // The levels -99.9 and -100 lie on either side of the silence threshold. The first still has a
    // gain of about 1.01e-5, ten times the tolerance below, so wrongly silencing it would be
    // noticed.
    const Case cases[] = {
        {48000.0, -6.0, 30.0, 1440000},
        {44100.0, 0.0, 1.0, 44100},
        {96000.0, -20.0, 0.75, 72000},  // shorter than a second: fades over half the tone each
        {48000.0, 0.0, 485.5 / 48000.0, 485},  // odd length: the middle frame stays at full level
        {48000.0, -99.9, 2.0, 96000},
        {48000.0, -100.0, 2.0, 96000},
        {48000.0, -150.0, 1.0, 48000},
        {48000.0, 0.0, 0.0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.level_db) + " dB, " + std::to_string(c.seconds) + " s");
        const auto tone = KvAudioFileWriter::makeCalibrationTone(c.rate, 2, c.level_db, c.seconds);
        ASSERT_EQ(tone.getNumSamples(), c.frames);
        ASSERT_EQ(tone.getNumChannels(), 2);
        const double gain = c.level_db > -100.0 ? std::pow(10.0, c.level_db / 20.0) : 0.0;
        double worst = 0.0;
        float peak = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < c.frames; ++i)
            {
                const float value = tone.getSample(channel, i);
                worst = std::max(worst, std::abs(static_cast<double>(value) - referenceTone(i, c.frames, c.rate, c.level_db)));
                peak = std::max(peak, std::abs(value));
            }
        EXPECT_LT(worst, 1.0e-6);
        EXPECT_LE(peak, gain + 1.0e-7);
        // The empty tone has no first or last sample to read.
        if (c.frames > 0)
        {
            EXPECT_NEAR(tone.getSample(0, 0), 0.0f, 1.0e-7);
            EXPECT_NEAR(tone.getSample(1, c.frames - 1), 0.0f, 1.0e-7);
        }
        // At 48000 Hz a crest comes every 24 frames, and in a long tone one lies where the window
        // is practically 1. In the 485-frame tone the best placed crest, frame 252, is already
        // faded to about 0.994 and would miss the bound.
        if (c.frames >= 48000 && gain > 0.0)
        {
            EXPECT_GT(peak, 0.999 * gain);
        }
    }
}

TEST_F(KvAudioFileWriterTest, CalibrationFileHoldsTheTone)
{
    const auto file = m_scratch.file("calibration.wav");
    {
        // The 32-bit float format stores the samples without rounding, which is what allows the
        // exact comparison below.
        KvAudioFileWriter writer(file, 48000.0, Format::WAV32);
        writer.writeCalibrationTone(-12.0, 30.0);
        writer.finish();
    }
    const auto decoded = decodeAudioFile(file);
    ASSERT_EQ(decoded.length, 30 * 48000);
    ASSERT_EQ(decoded.numChannels, 2);
    const auto expected = KvAudioFileWriter::makeCalibrationTone(48000.0, 2, -12.0, 30.0);
    int mismatches = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            mismatches += decoded.samples.getSample(channel, i) != expected.getSample(channel, i);
    EXPECT_EQ(mismatches, 0);
}
} // namespace
