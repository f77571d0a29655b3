// Seeds of the binary file readers, written with the application's writers.
// Each seed is small (a few hundred frames or records): the fuzzer mutates
// the structure, not the length.
#include "KvFuzzCorpusParts.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../Tests/Support/KvAnalysisRecordsFixture.h"
#include "../Tests/Source/Components/FileHandlers/KvAudioChunkFixtures.h"
#include "../Tests/Source/Components/FileHandlers/KvAudioFixtureWriter.h"
#include "Components/FileHandlers/KvAnalysisFileWriter.h"
#include "Components/FileHandlers/KvAudioFileWriter.h"
#include "Components/FileHandlers/KvBWFMetadataHandler.h"
#include "Components/FileHandlers/KvGrooveFileWriter.h"
#include "Components/FileHandlers/KvLosslessAudioFormat.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "KvFuzzEnvironment.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"

namespace KV::Fuzz
{
namespace
{
// Produces small audio, groove, lossless and analysis files and stores each one as a seed in the
// folder of its fuzz target. File-based writers work in the fuzz environment's folder first; the
// result is then read back, passed to writeSeed and deleted. The lossless streams and the altered
// audio files are built in memory and go to writeSeed directly. Signals come from formulas and
// fixed numbers, not from random data. writeBinaryFileSeeds is the entry point and gives each
// group its own subfolder.
constexpr int SampleRate = 48000;

// A file the writers made, kept as a seed and removed from the working folder.
void keepAsSeed(const juce::File& written, const juce::File& folder, const juce::String& name)
{
    juce::MemoryBlock bytes;
    // The explicit length keeps zero bytes, which binary files contain. A file that cannot be read
    // gives no seed but is still removed.
    if (written.loadFileAsData(bytes))
        writeSeed(folder, name, std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()));
    written.deleteFile();
}

juce::File scratchFile(const juce::String& name)
{
    return KvFuzzEnvironment::get().folder().getChildFile(name);
}

// Sines of different pitch per channel.
juce::AudioBuffer<float> makeSignal(int frames, int channels)
{
    // Channel 0 carries 440 Hz and channel 1 carries 550 Hz, so swapped channels would show. The
    // usual 300 frames last 6.25 ms, 2.75 periods of the first pitch.
    juce::AudioBuffer<float> audio(channels, frames);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < frames; ++i)
            audio.setSample(channel, i,
                            static_cast<float>(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi *
                                                              (440.0 + 110.0 * channel) * i / SampleRate)));
    return audio;
}

void writeWithApplicationWriter(const juce::File& folder, const juce::String& name,
                                KvAudioFileWriter::AudioFormat format, int channels,
                                const juce::StringPairArray& metadata)
{
    const juce::File file = scratchFile(name);
    {
        // The inner block destroys the writer before the file is read back, so the seed is taken
        // from a closed file.
        KvAudioFileWriter writer(file, SampleRate, channels, format, metadata);
        writer.write(makeSignal(300, channels), 0, 0);
        writer.finish();
    }
    keepAsSeed(file, folder, name);
}

void writeWithJuce(juce::AudioFormat& format, const juce::File& folder, const juce::String& name, int bits)
{
    const juce::File file = scratchFile(name);
    // keepAsSeed already deletes the file on success; the delete below clears what a failed write
    // may leave behind, and does no harm when the file is gone.
    if (KV::Test::writeAudioWithJuce(format, file, makeSignal(300, 2), SampleRate, bits))
        keepAsSeed(file, folder, name);
    file.deleteFile();
}

// The muxer picks the container and the encoder the coding inside it, so one container can be
// seeded with several codings, as the two CAF files are. If the write fails, the seed is left out
// and the run goes on.
void writeWithFFmpeg(const juce::File& folder, const juce::String& name, const std::string& muxer,
                     const std::string& encoder, int frames)
{
    const juce::File file = scratchFile(name);
    if (KV::Test::writeAudioWithFFmpeg(file, makeSignal(frames, 2), SampleRate, muxer, encoder))
        keepAsSeed(file, folder, name);
    file.deleteFile();
}

void keepBytesAsSeed(const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    writeSeed(folder, name, std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()));
}

// Files that state more than they hold or mark more tracks than a side holds
// (each just past its limit: the same paths as far larger ones), and valid
// WAV files of other tools that a stricter walk once refused.
void writeHostileAudioFiles(const juce::File& folder)
{
    // Both FLAC seeds start from one 300-frame encoding and differ in the length they state: 301
    // is off by a single frame, 2'000'000'000 still fits a signed 32-bit int.
    const juce::File flac = scratchFile("stated.flac");
    juce::FlacAudioFormat format;
    juce::MemoryBlock bytes;
    if (KV::Test::writeAudioWithJuce(format, flac, makeSignal(300, 2), SampleRate, 16) && flac.loadFileAsData(bytes))
    {
        keepBytesAsSeed(folder, "hostile-flac-states-one-frame-more-than-it-holds",
                        KV::Test::withFlacStatedLength(bytes, 301));
        keepBytesAsSeed(folder, "hostile-flac-states-2e9-frames", KV::Test::withFlacStatedLength(bytes, 2'000'000'000));
    }
    flac.deleteFile();
    // Derived from the side's own limit, so the seed stays exactly one track past it when the
    // limit changes.
    keepBytesAsSeed(folder, "hostile-wav-marks-more-tracks-than-a-side-holds",
                    KV::Test::waveWithCues(KV::Data::KvSide::max_track_count + 1));
    keepBytesAsSeed(folder, "hostile-wav-label-list-the-parser-cannot-leave", KV::Test::waveWithUnleavableLabelList());
    keepBytesAsSeed(folder, "valid-wav-id3-tag-after-the-riff-chunk", KV::Test::waveLabelledLast(true));
    keepBytesAsSeed(folder, "valid-wav-last-odd-list-without-pad-byte", KV::Test::waveLabelledLast(false));
}

void writeAudioFiles(const juce::File& folder)
{
    using Format = KvAudioFileWriter::AudioFormat;
    // A broadcast wave with three track markers, as an export writes it.
    juce::StringPairArray bwf = juce::WavAudioFormat::createBWAVMetadata(
        "Side A", "Kelvane", "ref", juce::Time(2024, 0, 1, 0, 0), 0, "history");
    // The three markers adjoin and fill the 300 frames that makeSignal delivers: 0 + 100 = 100,
    // 100 + 120 = 220, 220 + 80 = 300. Change the frame count and these numbers together.
    bwf.addArray(KvBWFMetadataHandler::createTrackMarkerMetadata({{"One", 0, 100}, {"Two", 100, 120}, {"Three", 220, 80}}));
    // The three seeds of the application's writer differ in format, channel count and metadata;
    // only this one has markers.
    writeWithApplicationWriter(folder, "bwf_markers.wav", Format::WAV24, 2, bwf);
    writeWithApplicationWriter(folder, "float_mono.wav", Format::WAV32, 1, {});
    writeWithApplicationWriter(folder, "stereo.flac", Format::FLAC, 2, {});
    juce::AiffAudioFormat aiff;
    writeWithJuce(aiff, folder, "stereo.aiff", 16);
    writeWithFFmpeg(folder, "alac.caf", "caf", "alac", 300);
    writeWithFFmpeg(folder, "pcm.caf", "caf", "pcm_s16be", 300);
    // One MP3 frame holds 1152 frames; two of them and the encoder's padding.
    writeWithFFmpeg(folder, "short.mp3", "mp3", "libmp3lame", 1500);
    writeHostileAudioFiles(folder);
}

// A short spiral with moving walls.
KV::Data::KvGrooveBuffer makeGroove(int samples)
{
    // With 100 samples per revolution, the 120-sample seed makes 1.2 turns and the 300-sample seed
    // 3 turns. Pitch and depth stay constant while the walls swing by 0.01 around zero.
    KV::Data::KvGrooveBuffer groove(samples);
    groove.start_radius = 146.0f;
    groove.samples_per_revolution = 100;
    groove.sample_rate = 96000.0;
    for (int i = 0; i < samples; ++i)
    {
        groove.setSample(KV::Data::KvGrooveBuffer::kLeft, i, 0.01f * std::sin(0.05f * static_cast<float>(i)));
        groove.setSample(KV::Data::KvGrooveBuffer::kRight, i, 0.01f * std::cos(0.07f * static_cast<float>(i)));
        groove.setSample(KV::Data::KvGrooveBuffer::kPitch, i, 0.1f);
        groove.setSample(KV::Data::KvGrooveBuffer::kDepth, i, 0.03f);
    }
    // Called last, over the whole range, when the start radius, the revolution length and the
    // pitch samples are already set.
    groove.processRadius(0, samples);
    return groove;
}

void writeGrooveFiles(const juce::File& folder)
{
    using Flag = KvGrooveDataFormatFlag;
    struct Seed
    {
        const char* name;
        std::uint64_t flags;
        int samples;
    };
    // The flags are scoped enumerators, so they are cast before being combined into one number.
    // Each seed joins a speed, the legacy groove and a payload kind; the two differ in speed and
    // payload.
    const Seed seeds[] = {
        {"legacy_raw.grv", static_cast<std::uint64_t>(Flag::SpeedThirtyThree) | static_cast<std::uint64_t>(Flag::GrooveLegacy) |
                               static_cast<std::uint64_t>(Flag::PayloadRaw), 120},
        {"legacy_laf.grv", static_cast<std::uint64_t>(Flag::SpeedOther) | static_cast<std::uint64_t>(Flag::GrooveLegacy) |
                               static_cast<std::uint64_t>(Flag::PayloadCompressionLAF), 300},
    };
    for (const Seed& seed : seeds)
    {
        const juce::File file = scratchFile(seed.name);
        // The writer is a temporary and is destroyed at the end of this statement, before
        // keepAsSeed reads the file.
        KvGrooveFileWriter(file).write(makeGroove(seed.samples), KvGrooveDataFormatFlags(seed.flags));
        keepAsSeed(file, folder, seed.name);
    }
}

void writeLosslessStreams(const juce::File& folder)
{
    struct Seed
    {
        const char* name;
        int frames;
        double level;
    };
    // Silence is coded with scale 0; an empty stream has only its tail packet.
    for (const Seed& seed : {Seed{"sine.laf", 400, 0.8}, Seed{"silence.laf", 64, 0.0}, Seed{"empty.laf", 0, 0.5}})
    {
        // The sine seed peaks at 0.8 on the left and at 0.4, inverted and faster, on the right. A
        // level of 0.0 makes both channels silent, and 0 frames skip the fill loop.
        juce::AudioBuffer<double> audio(2, seed.frames);
        for (int i = 0; i < seed.frames; ++i)
        {
            audio.setSample(0, i, seed.level * std::sin(0.031 * i));
            audio.setSample(1, i, -0.5 * seed.level * std::cos(0.17 * i));
        }
        juce::MemoryBlock bytes;
        {
            // Stream, format and writer live in this inner block and are destroyed in reverse
            // order: the writer first, the stream last. A JUCE memory stream brings its block to
            // the final size when it is destroyed, so bytes is read only after the block.
            juce::MemoryOutputStream stream(bytes, false);
            KvLosslessAudioFormat format;
            std::unique_ptr<KvLosslessAudioFormat::Writer> writer(format.createWriterFor(&stream, 96000.0, 2, 32));
            // Moves on to the next seed when no writer is made or fewer frames are accepted. The
            // empty stream passes, as 0 frames written equal 0 requested.
            if (writer == nullptr || writer->write(audio, seed.frames) != seed.frames)
                continue;
        }
        writeSeed(folder, seed.name, std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()));
    }
}

void writeAnalysisFiles(const juce::File& folder)
{
    // No records, a few, and a longer run; the empty file covers a reader that finds nothing to
    // read.
    for (const int count : {0, 3, 40})
    {
        const KV::Data::KvAnalysisBuffer records = KV::Test::analysisRecords(count);
        const juce::String name = "records_" + juce::String(count) + ".blk";
        const juce::File file = scratchFile(name);
        KvAnalysisFileWriter(file).write(records, 96000.0);
        keepAsSeed(file, folder, name);
    }
}
} // namespace

// The subfolder names are those of the fuzz targets, so renaming one here would leave its target
// without these seeds.
void writeBinaryFileSeeds(const juce::File& corpus)
{
    writeAudioFiles(corpus.getChildFile("audio_file"));
    writeGrooveFiles(corpus.getChildFile("groove_file"));
    writeLosslessStreams(corpus.getChildFile("lossless_file"));
    writeAnalysisFiles(corpus.getChildFile("analysis_file"));
}
} // namespace KV::Fuzz
