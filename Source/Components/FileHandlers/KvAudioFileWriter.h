#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Utilities/KvEnumNames.h"
#include "Utilities/KvSourceLocationInfo.h"

class KvSafeFileWriter;

// Writes one exported audio file (a lathe master, the calibration file, an
// analog preview) as 32-bit float WAV, 24-bit WAV or 24-bit FLAC, with the cue
// metadata of KvBWFMetadataHandler in the WAV formats.
//
// The file is written through KvSafeFileWriter: it appears under its name only
// when complete. finish() completes it and raises File::Write (54) when that
// fails; destroying the writer without finish() completes it as well (a
// failure is then registered with the error handler and logged), except while
// an exception unwinds, when the unfinished file is dropped. Every failure
// raises File::Write and leaves an earlier file of that name untouched.
class KvAudioFileWriter
{
public:
#define KV_AUDIO_FILE_WRITER_FORMAT_LIST(X) X(WAV32, 0) X(WAV24, 1) X(FLAC, 2)
    KV_MEMBER_ENUM_CLASS(AudioFormat, std::int32_t, KV_AUDIO_FILE_WRITER_FORMAT_LIST)
#undef KV_AUDIO_FILE_WRITER_FORMAT_LIST

    static constexpr double CalibrationToneFrequency = 1000.0;
    // At or below this level the calibration tone is silence.
    static constexpr double SilenceLevelDb = -100.0;

    KvAudioFileWriter(const juce::File& file, double sampleRate, int numChannels, AudioFormat format,
                      const juce::StringPairArray& metadata);
    // Two channels, no metadata (the calibration file).
    KvAudioFileWriter(const juce::File& file, double sampleRate, AudioFormat format);
    ~KvAudioFileWriter();

    KvAudioFileWriter(const KvAudioFileWriter&) = delete;
    KvAudioFileWriter& operator=(const KvAudioFileWriter&) = delete;

    // Appends frames startSample .. startSample + numSamples - 1 of the buffer;
    // numSamples below 1 appends the whole buffer (startSample is then 0).
    void write(const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    // Appends a 1000 Hz sine on every channel at the level (dBFS) for the
    // duration, faded in and out with the halves of a one-second Blackman
    // window (at most half the tone's length each).
    void writeCalibrationTone(double levelDb, double seconds);

    // Finishes the file and puts it in place; raises File::Write on failure.
    void finish();

    // The samples written so far that lay beyond full scale (magnitude above
    // 1.0). The integer codings clip them to it; the float coding keeps them,
    // and the lathe's converter clips them then. The first such sample's
    // frame counts from the file's first frame; -1 while there is none.
    std::int64_t getSamplesBeyondFullScale() const noexcept { return m_samples_beyond_full_scale; }
    std::int64_t getFirstFrameBeyondFullScale() const noexcept { return m_first_frame_beyond_full_scale; }
    // True for the float coding, which keeps samples beyond full scale as they are.
    bool keepsSamplesBeyondFullScale() const noexcept { return m_keeps_samples_beyond_full_scale; }

    // The calibration tone, as written by writeCalibrationTone.
    static juce::AudioBuffer<float> makeCalibrationTone(double sampleRate, int numChannels, double levelDb,
                                                        double seconds);

private:
    void countSamplesBeyondFullScale(const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    bool writeAsIntegers(const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    [[noreturn]] void fail(const KvSourceLocationInfo& location);

    juce::AudioFormatManager m_format_manager;
    std::unique_ptr<KvSafeFileWriter> m_file;
    std::unique_ptr<juce::AudioFormatWriter> m_writer;
    std::string m_file_name;
    int m_uncaught_exceptions_at_start;
    std::int64_t m_frames_written = 0;
    std::int64_t m_samples_beyond_full_scale = 0;
    std::int64_t m_first_frame_beyond_full_scale = -1;
    bool m_keeps_samples_beyond_full_scale = false;
};
