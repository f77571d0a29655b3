#include "Test/TestData/KvTestDataGenerator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <numbers>

namespace KV::Test::Util
{
namespace
{
using Profile = KvTestDataCatalogue::Profile;
constexpr int BlockFrames = 8192;

// xorshift64*: small, fast and the same everywhere.
class NoiseSource
{
public:
    explicit NoiseSource(std::uint64_t seed) : m_state(seed != 0 ? seed : 0x9E3779B97F4A7C15ull) {}
    double next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        const std::uint64_t value = m_state * 2685821657736338717ull;
        return static_cast<double>(value >> 11) / 9007199254740992.0 * 2.0 - 1.0; // [-1, 1)
    }

private:
    std::uint64_t m_state;
};

// The unscaled music-like mix: three tones under slow envelopes and
// low-passed noise, the channels decorrelated.
class MusicSource
{
public:
    MusicSource(std::uint64_t seed, int sample_rate) : m_noise(seed), m_rate(sample_rate)
    {
        for (int c = 0; c < 2; ++c)
            for (int t = 0; t < 3; ++t)
            {
                m_frequency[c][t] = 110.0 * (1 + t * 2) * (1.0 + 0.01 * (m_noise.next() + 1.0));
                m_phase[c][t] = std::numbers::pi * (m_noise.next() + 1.0);
            }
    }

    void next(juce::int64 frame, double& left, double& right)
    {
        const double t = static_cast<double>(frame) / m_rate;
        double out[2];
        for (int c = 0; c < 2; ++c)
        {
            double value = 0.0;
            for (int k = 0; k < 3; ++k)
            {
                const double envelope = 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * (0.2 + 0.1 * k) * t + m_phase[c][k]);
                value += envelope * std::sin(2.0 * std::numbers::pi * m_frequency[c][k] * t + m_phase[c][k]) / (k + 1);
            }
            m_lowpassed[c] += 0.05 * (m_noise.next() - m_lowpassed[c]);
            out[c] = value + 0.5 * m_lowpassed[c];
        }
        left = out[0];
        right = out[1];
    }

private:
    NoiseSource m_noise;
    double m_rate;
    double m_frequency[2][3]{};
    double m_phase[2][3]{};
    double m_lowpassed[2]{};
};

double musicPeak(const KvTestAudioFile& file, juce::int64 frames)
{
    MusicSource source(file.seed(), file.sample_rate);
    double peak = 0.0;
    for (juce::int64 frame = 0; frame < frames; ++frame)
    {
        double left = 0.0, right = 0.0;
        source.next(frame, left, right);
        peak = std::max({peak, std::abs(left), std::abs(right)});
    }
    return peak;
}

void putBigEndian(juce::OutputStream& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.writeByte(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A CAF file of big-endian 32-bit integer linear PCM, two channels.
std::string writeCaf(const juce::File& target, const KvTestAudioFile& file, juce::int64 frames)
{
    juce::FileOutputStream out(target, 1 << 16);
    if (!out.openedOk() || !out.setPosition(0) || !out.truncate().wasOk())
        return "cannot write " + target.getFullPathName().toStdString();
    out.write("caff", 4);
    putBigEndian(out, 1, 2); // version
    putBigEndian(out, 0, 2); // flags
    out.write("desc", 4);
    putBigEndian(out, 32, 8);
    std::uint64_t rate_bits = 0;
    const double rate = file.sample_rate;
    std::memcpy(&rate_bits, &rate, sizeof rate_bits);
    putBigEndian(out, rate_bits, 8);
    out.write("lpcm", 4);
    putBigEndian(out, 0, 4); // integer, big-endian
    putBigEndian(out, 8, 4); // bytes per packet
    putBigEndian(out, 1, 4); // frames per packet
    putBigEndian(out, 2, 4); // channels
    putBigEndian(out, 32, 4); // bits
    out.write("data", 4);
    putBigEndian(out, static_cast<std::uint64_t>(4 + frames * 8), 8);
    putBigEndian(out, 0, 4); // edit count
    for (juce::int64 frame = 0; frame < frames; ++frame)
    {
        const auto value = static_cast<std::uint32_t>(KvTestDataGenerator::sineSample(file, frame));
        putBigEndian(out, value, 4);
        putBigEndian(out, value, 4);
    }
    out.flush();
    return out.getStatus().wasOk() ? std::string() : "cannot write " + target.getFullPathName().toStdString();
}
} // namespace

juce::int64 KvTestDataGenerator::frameCount(const KvTestAudioFile& file, Profile profile)
{
    const double seconds = profile == Profile::Ci ? file.ci_seconds : file.full_seconds;
    return static_cast<juce::int64>(std::llround(seconds * file.sample_rate));
}

std::int32_t KvTestDataGenerator::sineSample(const KvTestAudioFile& file, juce::int64 frame)
{
    // The phase is taken modulo a period in whole frames where it repeats
    // exactly, so long files do not lose precision.
    const double phase = 2.0 * std::numbers::pi * file.frequency * static_cast<double>(frame % file.sample_rate) /
                         file.sample_rate;
    return static_cast<std::int32_t>(std::llround(std::sin(phase) * 2147483647.0));
}

std::string KvTestDataGenerator::generateFile(const juce::File& cloud_root, const KvTestAudioFile& file, Profile profile)
{
    const juce::File target = cloud_root.getChildFile(juce::String(file.relativePath()));
    if (!target.getParentDirectory().createDirectory().wasOk())
        return "cannot create " + target.getParentDirectory().getFullPathName().toStdString();
    const juce::int64 frames = frameCount(file, profile);
    if (file.format == KvTestAudioFile::Format::Caf)
        return writeCaf(target, file, frames);

    std::unique_ptr<juce::AudioFormat> format;
    if (file.format == KvTestAudioFile::Format::Flac)
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    target.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(target);
    if (!stream->openedOk())
        return "cannot write " + target.getFullPathName().toStdString();
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format->createWriterFor(stream.get(), file.sample_rate, 2, file.bits, {}, 0));
    if (writer == nullptr)
        return "no writer for " + target.getFullPathName().toStdString();
    stream.release();

    const double gain = MusicPeak / musicPeak(file, frames) * (file.signal == KvTestAudioFile::Signal::MusicClipped ? 2.8183829312644537 : 1.0);
    MusicSource source(file.seed(), file.sample_rate);
    juce::AudioBuffer<float> block(2, BlockFrames);
    for (juce::int64 start = 0; start < frames; start += BlockFrames)
    {
        const int count = static_cast<int>(std::min<juce::int64>(BlockFrames, frames - start));
        for (int i = 0; i < count; ++i)
        {
            double left = 0.0, right = 0.0;
            if (file.signal == KvTestAudioFile::Signal::Sine)
                left = right = sineSample(file, start + i) / 2147483648.0;
            else
                source.next(start + i, left, right);
            const auto scale = [&](double value) {
                return static_cast<float>(file.signal == KvTestAudioFile::Signal::Sine ? value
                                                                                       : std::clamp(value * gain, -1.0, 1.0));
            };
            block.setSample(0, i, scale(left));
            block.setSample(1, i, scale(right));
        }
        if (!writer->writeFromAudioSampleBuffer(block, 0, count))
            return "cannot write " + target.getFullPathName().toStdString();
    }
    return {};
}

std::string KvTestDataGenerator::generate(const juce::File& cloud_root, Profile profile)
{
    for (const auto& file : KvTestDataCatalogue::audioFiles())
        if (auto error = generateFile(cloud_root, file, profile); !error.empty())
            return error;
    return {};
}
} // namespace KV::Test::Util
