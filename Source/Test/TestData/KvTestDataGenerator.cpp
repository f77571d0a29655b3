/*
 * Turns the catalogue into files on disk: first the audio, then the projects, whose masters are
 * mostly copies of that audio. Music is computed twice from the same seed, once to find its peak
 * and once to write it, while sines come straight from the frame number. A project is either
 * filled into the application's own records and saved by its writer, or built as an older document
 * and zipped with its masters. Seeds, ids and file times are fixed so that runs repeat. Failures
 * travel up as texts, an empty one meaning success, and the first one ends the run.
 */
#include "Test/TestData/KvTestDataGenerator.h"

#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Tracks/KvTrack.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvException.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Test/TestData/KvLegacyDocumentBuilder.h"
#include "Utilities/FinalAction.h"
#include "Utilities/KvFile.h"
#include "Utilities/KvUuid.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <cstring>
#include <cmath>
#include <numbers>

namespace KV::Test::Util
{
namespace
{
using Profile = KvTestDataCatalogue::Profile;
// Frames per write. The signal depends on the frame number and the order of calls, not on where
// blocks end, so this size can change without altering the samples.
constexpr int BlockFrames = 8192;

// xorshift64*: small, fast and the same everywhere.
class NoiseSource
{
public:
    // A zero state would stay zero through every shift and xor, so a zero seed is replaced by a
    // non-zero constant.
    explicit NoiseSource(std::uint64_t seed) : m_state(seed != 0 ? seed : 0x9E3779B97F4A7C15ull) {}
    double next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        const std::uint64_t value = m_state * 2685821657736338717ull;
        // The shift keeps the top 53 bits, as many as a double holds exactly, and the divisor is
        // 2^53. A value of 2^63 becomes 0.5 and so returns 0; zero returns -1.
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
    // Takes twelve noise values before the first frame. Their number and order are part of the
    // signal: one draw more or less changes every music file.
    MusicSource(std::uint64_t seed, int sample_rate) : m_noise(seed), m_rate(sample_rate)
    {
        for (int c = 0; c < 2; ++c)
            for (int t = 0; t < 3; ++t)
            {
                // The base tones are 110, 330 and 550 Hz, each raised by up to 2 %, so the first
                // lies between 110 and 112.2 Hz. Each channel draws its own detuning.
                m_frequency[c][t] = 110.0 * (1 + t * 2) * (1.0 + 0.01 * (m_noise.next() + 1.0));
                m_phase[c][t] = std::numbers::pi * (m_noise.next() + 1.0);
            }
    }

    // The tones follow `frame`, but the noise and its filter advance with each call. Frames must
    // therefore be asked for once each, in order from 0, for two passes to agree.
    void next(juce::int64 frame, double& left, double& right)
    {
        const double t = static_cast<double>(frame) / m_rate;
        double out[2];
        for (int c = 0; c < 2; ++c)
        {
            double value = 0.0;
            for (int k = 0; k < 3; ++k)
            {
                // The envelope swings between 0 and 1 at 0.2, 0.3 and 0.4 Hz for the three tones,
                // which are then weighted 1, 1/2 and 1/3.
                const double envelope = 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * (0.2 + 0.1 * k) * t + m_phase[c][k]);
                value += envelope * std::sin(2.0 * std::numbers::pi * m_frequency[c][k] * t + m_phase[c][k]) / (k + 1);
            }
            // A one-pole low-pass: each call moves the state 5 % of the way towards a new noise
            // value. The step is per frame, so the cutoff rises with the sample rate.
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

// Runs the whole mix without storing it, because the gain must be known before the first sample is
// written. The result depends on `frames`: a longer file may hold a higher peak, so a short
// version need not be the beginning of the long one.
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

// Writes the lowest `bytes` bytes, highest first, whatever the byte order of the machine: 32 in 8
// bytes gives seven zero bytes and then 0x20.
void putBigEndian(juce::OutputStream& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.writeByte(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A CAF file of big-endian 32-bit integer linear PCM, two channels.
std::string writeCaf(const juce::File& target, const KvTestAudioFile& file, juce::int64 frames)
{
    juce::FileOutputStream out(target, 1 << 16);
    // The stream opens an existing file at its end, so it is moved to the start and cut off there;
    // otherwise the new data would follow the old.
    if (!out.openedOk() || !out.setPosition(0) || !out.truncate().wasOk())
        return "cannot write " + target.getFullPathName().toStdString();
    out.write("caff", 4);
    putBigEndian(out, 1, 2); // version
    putBigEndian(out, 0, 2); // flags
    out.write("desc", 4);
    putBigEndian(out, 32, 8);
    std::uint64_t rate_bits = 0;
    const double rate = file.sample_rate;
    // The header holds the rate as a 64-bit float. Copying its bits into an integer lets
    // putBigEndian order the bytes.
    std::memcpy(&rate_bits, &rate, sizeof rate_bits);
    putBigEndian(out, rate_bits, 8);
    out.write("lpcm", 4);
    putBigEndian(out, 0, 4); // integer, big-endian
    putBigEndian(out, 8, 4); // bytes per packet
    putBigEndian(out, 1, 4); // frames per packet
    putBigEndian(out, 2, 4); // channels
    putBigEndian(out, 32, 4); // bits
    out.write("data", 4);
    // The chunk size counts the 4-byte edit count and 8 bytes per frame: 48000 frames give 384004.
    putBigEndian(out, static_cast<std::uint64_t>(4 + frames * 8), 8);
    putBigEndian(out, 0, 4); // edit count
    for (juce::int64 frame = 0; frame < frames; ++frame)
    {
        // The cast keeps the two's complement bits of negative samples. This writer takes its
        // samples from sineSample and its header is fixed at 32 bits, so the entry's signal and
        // bits play no part.
        const auto value = static_cast<std::uint32_t>(KvTestDataGenerator::sineSample(file, frame));
        putBigEndian(out, value, 4);
        putBigEndian(out, value, 4);
    }
    // Buffered bytes may fail only when they reach the disk, so the status is read after the
    // flush.
    out.flush();
    return out.getStatus().wasOk() ? std::string() : "cannot write " + target.getFullPathName().toStdString();
}
} // namespace

// Project code calls this for track lengths instead of opening the audio, so it must stay the one
// place where seconds become frames. It rounds to the nearest frame: 2.5 s at 44100 Hz are 110250.
juce::int64 KvTestDataGenerator::frameCount(const KvTestAudioFile& file, Profile profile)
{
    const double seconds = profile == Profile::Ci ? file.ci_seconds : file.full_seconds;
    return static_cast<juce::int64>(std::llround(seconds * file.sample_rate));
}

// The phase restarts every `sample_rate` frames, that is each second, which is seamless for a
// frequency of whole hertz. At 48000 Hz, frame 48000 gives the same value as frame 0.
std::int32_t KvTestDataGenerator::sineSample(const KvTestAudioFile& file, juce::int64 frame)
{
    // The phase is taken modulo a period in whole frames where it repeats
    // exactly, so long files do not lose precision.
    const double phase = 2.0 * std::numbers::pi * file.frequency * static_cast<double>(frame % file.sample_rate) /
                         file.sample_rate;
    // Scaling by 2^31 - 1 keeps both peaks within 32 bits: they become 2147483647 and -2147483647.
    return static_cast<std::int32_t>(std::llround(std::sin(phase) * 2147483647.0));
}

std::string KvTestDataGenerator::generateFile(const juce::File& cloud_root, const KvTestAudioFile& file, Profile profile)
{
    return writeAudio(cloud_root.getChildFile(juce::String(file.relativePath())), file, frameCount(file, profile));
}

// The length is a parameter rather than taken from a profile, so that project masters can hold the
// same signal at a length of their own.
std::string KvTestDataGenerator::writeAudio(const juce::File& target, const KvTestAudioFile& file, juce::int64 frames)
{
    if (!target.getParentDirectory().createDirectory().wasOk())
        return "cannot create " + target.getParentDirectory().getFullPathName().toStdString();
    if (file.format == KvTestAudioFile::Format::Caf)
        return writeCaf(target, file, frames);

    std::unique_ptr<juce::AudioFormat> format;
    if (file.format == KvTestAudioFile::Format::Flac)
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    // An output stream appends to an existing file, so an old one is removed first.
    target.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(target);
    if (!stream->openedOk())
        return "cannot write " + target.getFullPathName().toStdString();
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format->createWriterFor(stream.get(), file.sample_rate, 2, file.bits, {}, 0));
    if (writer == nullptr)
        return "no writer for " + target.getFullPathName().toStdString();
    // The writer owns the stream once it has been created. Releasing it only after the null check
    // lets the unique_ptr still delete it when no writer was made.
    stream.release();

    // With a measured peak of 1.6 the gain is 0.3125, which brings the peak to 0.5. The clipped
    // signal gets 9 dB more, a factor of 10^(9/20), so its peak would reach about 1.41 and is cut
    // at 1.
    const double gain = MusicPeak / musicPeak(file, frames) * (file.signal == KvTestAudioFile::Signal::MusicClipped ? 2.8183829312644537 : 1.0);
    // A fresh source with the same seed repeats the mix just measured; the gain fits no other
    // sequence.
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
            // Sines pass unchanged, as the gain belongs to the music. The clamp does the hard
            // clipping of the louder mix; the normal mix peaks at 0.5 and does not reach it.
            const auto scale = [&](double value) {
                return static_cast<float>(file.signal == KvTestAudioFile::Signal::Sine ? value
                                                                                       : std::clamp(value * gain, -1.0, 1.0));
            };
            block.setSample(0, i, scale(left));
            block.setSample(1, i, scale(right));
        }
        // The last block may be shorter, so `count` keeps samples left from the block before out
        // of the file.
        if (!writer->writeFromAudioSampleBuffer(block, 0, count))
            return "cannot write " + target.getFullPathName().toStdString();
    }
    // The writer is destroyed on return, which completes the file; it should not be copied or read
    // earlier.
    return {};
}

// The order matters: the projects copy audio files that must already exist in the same profile.
// After an error the files written so far stay.
std::string KvTestDataGenerator::generate(const juce::File& cloud_root, Profile profile)
{
    for (const auto& file : KvTestDataCatalogue::audioFiles())
        if (auto error = generateFile(cloud_root, file, profile); !error.empty())
            return error;
    return generateProjects(cloud_root, profile);
}

namespace
{
// Zip members carry their file's time: a fixed one gives the same bytes on every run.
void fixTimes(const juce::File& folder)
{
    // juce::Time counts months from 0, so the second argument, 4, means the fifth month.
    const juce::Time fixed(2021, 4, 4, 12, 0);
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true))
        file.setLastModificationTime(fixed);
}

// Master files have no extension, as the application names them.
juce::String masterName(int number)
{
    // Gives "master_01" for 1; numbers above 99 simply get longer. Callers count through the whole
    // project, not per side, so names within it do not collide.
    return "master_" + juce::String(number).paddedLeft('0', 2);
}

// A fixed id (32 hex digits) for a text, so every run writes the same one.
KV::Util::KvUuid idOf(const std::string& text)
{
    // An MD5 digest has 16 bytes and so gives the 32 digits. Callers pass the project's path, so
    // moving or renaming a project changes its id.
    return KV::Util::KvUuid(juce::MD5(text.data(), text.size()).toHexString());
}

// One track within a master, its start and length counted in frames from the master's beginning.
struct Cut
{
    int start;
    int count;
    juce::String title;
};

// The tracks of a source: its frames cut into nearly equal parts.
std::vector<Cut> cutInto(const KvTestAudioFile& audio, juce::int64 frames, int parts)
{
    const juce::String name = juce::String(audio.relativePath())
                                  .fromLastOccurrenceOf("/", false, false)
                                  .upToLastOccurrenceOf(".", false, false);
    std::vector<Cut> cuts;
    for (int part = 0; part < parts; ++part)
    {
        // Each part ends where the next starts, so nothing is lost or doubled: 10 frames in 3
        // parts give 0-3, 3-6 and 6-10. The product is formed in 64 bits, but the positions
        // themselves must fit an int.
        const auto start = static_cast<int>(frames * part / parts);
        const auto end = static_cast<int>(frames * (part + 1) / parts);
        cuts.push_back({start, end - start,
                        parts == 1 ? name : name + " (" + juce::String(part + 1) + "/" + juce::String(parts) + ")"});
    }
    return cuts;
}

// The master of a source: a copy of the generated file, or the file's signal
// at the project's fixed length. Its length in frames, or -1.
juce::int64 writeMaster(const juce::File& master, const KvTestProjectFile& project, const KvTestAudioFile& audio,
                        const juce::File& cloud_root, Profile profile, std::string& error)
{
    // The signal is generated anew at the fixed length, so music also gets a gain measured over
    // that length.
    if (project.fixed_seconds > 0)
    {
        const auto frames = static_cast<juce::int64>(std::llround(project.fixed_seconds * audio.sample_rate));
        error = KvTestDataGenerator::writeAudio(master, audio, frames);
        return error.empty() ? frames : -1;
    }
    const juce::File source = cloud_root.getChildFile(juce::String(audio.relativePath()));
    if (!source.copyFileTo(master))
    {
        error = "cannot copy " + KV::Util::KvFile::pathOf(source);
        return -1;
    }
    // The length is computed, not read from the copy, so the audio must have been generated with
    // the same profile.
    return KvTestDataGenerator::frameCount(audio, profile);
}

// A bundle of an older release: its "config.json" beside the master files,
// all at the top level of the archive.
std::string writeOlderBundle(const juce::File& target, const KvTestProjectFile& project, const juce::File& cloud_root,
                             Profile profile)
{
    const juce::File scratch = target.getSiblingFile(target.getFileName() + ".parts");
    // Clears what an interrupted run may have left, so no old files mix with the new ones.
    scratch.deleteRecursively();
    if (!scratch.createDirectory().wasOk())
        return "cannot create " + KV::Util::KvFile::pathOf(scratch);
    // Covers every return below. It is declared before the archive's stream and so runs after that
    // is closed.
    const auto remove_scratch = Orlisk::Lib::Util::finally([&scratch] { scratch.deleteRecursively(); });

    KV::Test::KvLegacyProject document;
    document.version = juce::String(project.version);
    document.id = idOf(project.relativePath()).toString();
    document.title = target.getFileNameWithoutExtension();
    document.sample_rate = static_cast<double>(project.sampleRate());
    document.settings = KV::Test::legacySettingsVersion101();
    // The archive's members in order: the document first, then the masters as they are made.
    juce::StringArray members{KV::Util::KvFile::LegacyConfigFilename};
    int number = 0;
    for (std::size_t side_index = 0; side_index < project.sides.size(); ++side_index)
    {
        KV::Test::KvLegacySide side;
        // A non-zero capacity is what makes side 0 count as laid out; the other sides stay at 0.
        side.used_capacity = project.laid_out && side_index == 0 ? 0.3 : 0.0;
        for (const auto& source : project.sides[side_index])
        {
            const KvTestAudioFile& audio = KvTestDataCatalogue::audioFile(source.set, source.index);
            const juce::String name = masterName(++number);
            std::string error;
            const juce::int64 frames = writeMaster(scratch.getChildFile(name), project, audio, cloud_root, profile, error);
            if (frames < 0)
                return error;
            KV::Test::KvLegacyTrackEntry entry{name, static_cast<int>(frames), {}};
            for (const Cut& cut : cutInto(audio, frames, source.parts))
            {
                entry.markers.push_back({cut.title, cut.start, cut.count, true, 0.0});
                // The parts cover their master completely, so the total equals the summed length
                // of the side's masters.
                side.audio_sample_count += cut.count;
            }
            side.tracks.push_back(entry);
            members.add(name);
        }
        document.sides.push_back(side);
    }
    if (!KV::Test::writeJsonFile(scratch.getChildFile(KV::Util::KvFile::LegacyConfigFilename),
                                 KV::Test::toJson(document)))
        return "cannot write the document of " + KV::Util::KvFile::pathOf(target);
    // Must follow the last write into the folder, which would set a new time, and precede the
    // archive that records the times.
    fixTimes(scratch);

    juce::ZipFile::Builder builder;
    // Level 0 stores the members uncompressed, and the bare name puts them at the top level.
    for (const auto& member : members)
        builder.addFile(scratch.getChildFile(member), 0, member);
    if (!target.getParentDirectory().createDirectory().wasOk())
        return "cannot create " + KV::Util::KvFile::pathOf(target.getParentDirectory());
    juce::FileOutputStream stream(target);
    if (!stream.openedOk() || !stream.setPosition(0) || !stream.truncate().wasOk() ||
        !builder.writeToStream(stream, nullptr))
        return "cannot write " + KV::Util::KvFile::pathOf(target);
    stream.flush();
    return stream.getStatus().wasOk() ? std::string() : "cannot write " + KV::Util::KvFile::pathOf(target);
}

// Effects get new random ids; fixed ones keep the documents the same.
void fixEffectIds(std::vector<KV::Data::KvSide>& sides)
{
    // One counter runs through all sides and tracks, and an effect that is absent uses no number.
    // The tenth effect gets an id ending in "0a". A change in the order of the kinds shifts the
    // ids.
    int number = 0;
    const auto fix = [&number](const KV::Data::KvAudioEffectsContainer& effects) {
        for (const auto kind : KV::Data::KvAudioEffectsContainer::m_user_kinds)
            if (const auto effect = effects.getEffectBase(kind))
                effect->EffectId.getValueRef() =
                    KV::Util::KvUuid(juce::String::toHexString(++number).paddedLeft('0', 32));
    };
    for (auto& side : sides)
    {
        fix(side.getEffectsContainerRefConst());
        for (auto& track : side.getTracksRef())
            fix(track.getEffectsContainerRefConst());
    }
}

// A project of the current format, filled into the registered handler's
// records and saved through the application's project writer.
std::string writeCurrentProject(const juce::File& target, const KvTestProjectFile& project, const juce::File& cloud_root,
                                Profile profile)
{
    using namespace KV::ProjectHandling;
    // The application's classes report failure by exception; a KvException is turned into this
    // file's error text at the end.
    try
    {
        KvProjectFileHandler files;
        files.createWorkingDirectory();
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        if (!lock.tryLock(AccessType::Write))
            return "the project data are locked";
        const auto access = lock.getAccess();
        auto& data = access.getProjectData();
        // Clears whatever the records held before, so that nothing of it enters this project. The
        // second reset below is declared after the lock and so runs while the lock is still held.
        data.reset();
        // Whatever happens, the records are a new project again.
        const auto reset = Orlisk::Lib::Util::finally([&data] { data.reset(); });
        if (!KV::Audio::KvSampleRateHandler::setSampleRate(project.sampleRate()))
            return "sample rate refused: " + std::to_string(project.sampleRate());
        auto& metadata = data.getMetadataRef();
        metadata.m_project_id.getValueRef() = idOf(project.relativePath());
        // The suffix gives the preset an id different from the project's.
        metadata.m_project_preset_id.getValueRef() = idOf(project.relativePath() + " preset");
        metadata.m_project_title.getValueRef() = target.getFileNameWithoutExtension().toStdString();
        int number = 0;
        for (std::size_t side_index = 0; side_index < project.sides.size(); ++side_index)
        {
            // The first side is fetched, since the reset records already have one; further sides
            // are added.
            KV::Data::KvSide& side = side_index == 0 ? data.getSideRef(0) : data.addSide();
            for (const auto& source : project.sides[side_index])
            {
                const KvTestAudioFile& audio = KvTestDataCatalogue::audioFile(source.set, source.index);
                const juce::String name = masterName(++number);
                files.addFile(cloud_root.getChildFile(juce::String(audio.relativePath())), name);
                // Each part becomes a track of its own on the shared master, where an older bundle
                // has one entry with several markers.
                for (const Cut& cut : cutInto(audio, KvTestDataGenerator::frameCount(audio, profile), source.parts))
                    side.addTrack(KV::Data::KvTrack(name, cut.title, cut.start, cut.count));
            }
        }
        // Needs all sides and tracks in place, and must come before the project file is written so
        // that the fixed ids reach it.
        fixEffectIds(data.getSidesRef());
        files.writeProjectFile(access);
        // Comes after the project file is written and before the bundle is packed, so the document
        // also carries the fixed time.
        fixTimes(files.getWorkingDirectory());
        if (!target.getParentDirectory().createDirectory().wasOk())
            return "cannot create " + KV::Util::KvFile::pathOf(target.getParentDirectory());
        std::atomic<double> progress{0.0};
        files.saveProjectBundle(target, progress);
        return {};
    }
    catch (const KV::ErrorHandling::KvException& error)
    {
        return "cannot write " + KV::Util::KvFile::pathOf(target) + ": " + error.getText();
    }
}
} // namespace

// Stops at the first project that fails and leaves the earlier ones in place. The audio below the
// root must come from the same profile, as track lengths are computed from it.
std::string KvTestDataGenerator::generateProjects(const juce::File& cloud_root, Profile profile)
{
    for (const auto& project : KvTestDataCatalogue::projectFiles())
    {
        const juce::File target = cloud_root.getChildFile(juce::String(project.relativePath()));
        const std::string error = project.format == KvTestProjectFile::Format::Current
                                      ? writeCurrentProject(target, project, cloud_root, profile)
                                      : writeOlderBundle(target, project, cloud_root, profile);
        if (!error.empty())
            return error;
    }
    return {};
}
} // namespace KV::Test::Util
