#include "Components/FileHandlers/KvAudioFileWriter.h"
#include <juce_dsp/juce_dsp.h>

#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

namespace
{
struct FormatChoice
{
    const char* extension;
    int bits_per_sample;
    int quality_option_index;
    bool writes_metadata;
};
} // namespace

KvAudioFileWriter::KvAudioFileWriter(const juce::File& file, double sampleRate, int numChannels, AudioFormat format,
                                     const juce::StringPairArray& metadata)
    : m_file_name(file.getFullPathName().toStdString()), m_uncaught_exceptions_at_start(std::uncaught_exceptions())
{
    m_format_manager.registerBasicFormats();
    // Creates the folders and the temporary file; File::Write when impossible.
    m_file = std::make_unique<KvSafeFileWriter>(file);

    FormatChoice choice{};
    switch (format)
    {
    case AudioFormat::WAV32:
        choice = {"wav", 32, 0, true};
        break;
    case AudioFormat::WAV24:
        choice = {"wav", 24, 0, true};
        break;
    case AudioFormat::FLAC:
        choice = {"flac", 24, 3, false};
        break;
    default:
        KV_ASSERT(!"Unhandled Audio Format");
        return;
    }

    auto* audio_format = m_format_manager.findFormatForFileExtension(choice.extension);
    if (audio_format == nullptr || numChannels <= 0)
        return;
    auto stream = m_file->createStreamReference();
    // The framework's WAV writer takes 32 bits as IEEE float, 24 as integer PCM.
    m_writer.reset(audio_format->createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(numChannels),
                                                 choice.bits_per_sample,
                                                 choice.writes_metadata ? metadata : juce::StringPairArray(),
                                                 choice.quality_option_index));
    // The writer owns the stream once it exists; a refused combination leaves it to us.
    if (m_writer != nullptr)
        stream.release();
    m_keeps_samples_beyond_full_scale = m_writer != nullptr && m_writer->isFloatingPoint();
}

KvAudioFileWriter::KvAudioFileWriter(const juce::File& file, double sampleRate, AudioFormat format)
    : KvAudioFileWriter(file, sampleRate, 2, format, juce::StringPairArray())
{
}

KvAudioFileWriter::~KvAudioFileWriter()
{
    if (m_file == nullptr)
        return;
    if (std::uncaught_exceptions() > m_uncaught_exceptions_at_start)
    {
        // The export is being abandoned: drop the unfinished file.
        m_writer.reset();
        m_file.reset();
        return;
    }
    try
    {
        finish();
    }
    catch (...)
    {
        // finish() registered the error with the error handler and logged it.
    }
}

void KvAudioFileWriter::write(const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (m_writer == nullptr)
        fail(KV_SOURCE_LOCATION);
    if (numSamples < 1)
    {
        startSample = 0;
        numSamples = buffer.getNumSamples();
    }
    // A stretch outside the buffer, or fewer channels than the file has, would
    // make the framework read outside the buffer.
    const bool inside = startSample >= 0 &&
                        static_cast<std::int64_t>(startSample) + numSamples <= buffer.getNumSamples() &&
                        buffer.getNumChannels() >= static_cast<int>(m_writer->getNumChannels());
    if (!inside)
        fail(KV_SOURCE_LOCATION);
    if (numSamples == 0)
        return;
    countSamplesBeyondFullScale(buffer, startSample, numSamples);
    const bool written = m_writer->isFloatingPoint()
                             ? m_writer->writeFromAudioSampleBuffer(buffer, startSample, numSamples)
                             : writeAsIntegers(buffer, startSample, numSamples);
    if (!written)
        fail(KV_SOURCE_LOCATION);
    m_frames_written += numSamples;
}

void KvAudioFileWriter::countSamplesBeyondFullScale(const juce::AudioBuffer<float>& buffer, int startSample,
                                                     int numSamples)
{
    // Clipped by the integer codings, kept by the float one: either way the
    // user is told how often and where.
    const int channels = static_cast<int>(m_writer->getNumChannels());
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* source = buffer.getReadPointer(channel, startSample);
        for (int i = 0; i < numSamples; ++i)
        {
            if (std::fabs(source[i]) > 1.0f)
            {
                const std::int64_t frame = m_frames_written + i;
                if (m_first_frame_beyond_full_scale < 0 || frame < m_first_frame_beyond_full_scale)
                    m_first_frame_beyond_full_scale = frame;
                ++m_samples_beyond_full_scale;
            }
        }
    }
}

bool KvAudioFileWriter::writeAsIntegers(const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // Samples are scaled by 2^23 as readers of 24-bit files scale them back, so
    // every value a 24-bit file can hold survives a round trip unchanged; the
    // framework's own conversion scales by 2^31 - 1 and loses the last bit of
    // loud positive samples. The writer takes the 24 bits left-aligned in 32.
    constexpr int block = 4096;
    constexpr double scale = 8388608.0;
    const int channels = static_cast<int>(m_writer->getNumChannels());
    std::vector<std::vector<int>> scratch(static_cast<size_t>(channels), std::vector<int>(block));
    std::vector<const int*> pointers(static_cast<size_t>(channels) + 1, nullptr);
    for (int done = 0; done < numSamples; done += block)
    {
        const int count = std::min(block, numSamples - done);
        for (int channel = 0; channel < channels; ++channel)
        {
            const float* source = buffer.getReadPointer(channel, startSample + done);
            auto& target = scratch[static_cast<size_t>(channel)];
            for (int i = 0; i < count; ++i)
            {
                // Beyond full scale: clipped here (counted before).
                const double value = std::isnan(source[i]) ? 0.0 : std::clamp(source[i] * scale, -scale, scale - 1.0);
                target[static_cast<size_t>(i)] = static_cast<int>(std::lround(value)) * 256;
            }
            pointers[static_cast<size_t>(channel)] = target.data();
        }
        if (!m_writer->write(pointers.data(), count))
            return false;
    }
    return true;
}

void KvAudioFileWriter::writeCalibrationTone(double levelDb, double seconds)
{
    if (m_writer == nullptr)
        fail(KV_SOURCE_LOCATION);
    const double sample_rate = m_writer->getSampleRate();
    if (!(seconds * sample_rate < static_cast<double>(std::numeric_limits<int>::max())))
        fail(KV_SOURCE_LOCATION);
    const auto tone =
        makeCalibrationTone(sample_rate, static_cast<int>(m_writer->getNumChannels()), levelDb, seconds);
    write(tone, 0, 0);
}

void KvAudioFileWriter::finish()
{
    // Taken out first, so a failure here is reported once and the destructor
    // has nothing left to do.
    auto writer = std::move(m_writer);
    auto file = std::move(m_file);
    if (file == nullptr || writer == nullptr)
        KvSafeFileWriter::raiseWriteError(juce::File(m_file_name), KV_SOURCE_LOCATION);
    // Destroying the framework writer completes the header and the chunks.
    writer.reset();
    file->commit();
}

void KvAudioFileWriter::fail(const KvSourceLocationInfo& location)
{
    KV_LOG(Error, FileHandling, "Writing audio file failed: " << m_file_name);
    // The writer goes first: it still writes its header into the file's stream.
    m_writer.reset();
    m_file.reset();
    KvSafeFileWriter::raiseWriteError(juce::File(m_file_name), location);
}

juce::AudioBuffer<float> KvAudioFileWriter::makeCalibrationTone(double sampleRate, int numChannels, double levelDb,
                                                                double seconds)
{
    const double wanted = std::floor(seconds * sampleRate);
    const int n = wanted > 0.0 ? static_cast<int>(std::min(wanted, static_cast<double>(std::numeric_limits<int>::max())))
                               : 0;
    juce::AudioBuffer<float> buffer(std::max(numChannels, 1), n);

    const double gain = levelDb > SilenceLevelDb ? std::pow(10.0, levelDb * 0.05) : 0.0;
    const double step = juce::MathConstants<double>::twoPi * CalibrationToneFrequency / sampleRate;
    for (int i = 0; i < n; ++i)
    {
        const auto sample = static_cast<float>(std::sin(static_cast<double>(i) * step) * gain);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.setSample(channel, i, sample);
    }

    // Fades with the two halves of a one-second Blackman window; a tone shorter
    // than that takes a window of its own (even) length, so the fades never
    // overlap or reach outside the tone.
    const int one_second = juce::roundToInt(sampleRate);
    const int window_size = n >= one_second ? one_second : n - n % 2;
    const int fade = window_size / 2;
    if (fade < 1)
        return buffer;
    std::vector<float> window(static_cast<size_t>(window_size));
    juce::dsp::WindowingFunction<float>::fillWindowingTables(window.data(), window.size(),
                                                             juce::dsp::WindowingFunction<float>::blackman, false);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        float* data = buffer.getWritePointer(channel);
        for (int i = 0; i < fade; ++i)
        {
            data[i] *= window[static_cast<size_t>(i)];
            data[n - 1 - i] *= window[static_cast<size_t>(window_size - 1 - i)];
        }
    }
    return buffer;
}
