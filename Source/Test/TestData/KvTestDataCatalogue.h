#pragma once

#include "Test/TestData/KvTestData.h"

#include <string>
#include <vector>

namespace KV::Test::Util
{
// What each audio file of the self-test data holds: the one table from which
// the files are generated and against which the self-test checks them.
struct KvTestAudioFile
{
    enum class Format
    {
        Wav,
        Flac,
        Caf
    };
    enum class Signal
    {
        Music,       // a music-like mix with its peak at -6 dBFS
        MusicClipped, // the same mix 9 dB louder, hard clipped at full scale
        Sine         // a sine at full scale
    };

    const KvTestingDataFiles* set;
    std::size_t index; // of the file in the set
    Format format;
    int sample_rate;
    int bits;
    Signal signal;
    double frequency; // of the sine
    double ci_seconds;
    double full_seconds;

    // Path below the cloud root, as the set names it.
    std::string relativePath() const;
    // The seed of the file's noise, fixed by its path.
    std::uint64_t seed() const;
};

// A generated audio file of the catalogue whose copy a project holds, cut
// into `parts` tracks of nearly equal length (markers of the older format).
struct KvTestProjectSource
{
    const KvTestingDataFiles* set;
    std::size_t index; // of the file in the set
    int parts;
};

// A project file of the self-test data: how it is made and what loading it
// must give.
struct KvTestProjectFile
{
    enum class Format
    {
        Current, // written by the application's project writer
        Older    // one "config.json" document of an older release, beside its master files
    };

    std::string folder; // below the project-files folder; may be empty
    std::string file;
    Format format;
    std::string version; // "ProjectVersion" of an older document
    // The tracks of each side, in order.
    std::vector<std::vector<KvTestProjectSource>> sides;
    // Older documents: side 0 counts as laid out, so loading generates the groove.
    bool laid_out;
    // Older documents: each master holds this many seconds of its file's
    // signal, whatever the profile; 0 copies the generated file.
    double fixed_seconds;

    // Path below the cloud root.
    std::string relativePath() const;
    int sideCount() const { return static_cast<int>(sides.size()); }
    std::vector<int> tracksPerSide() const;
    int trackCount() const;
    // The project's sample rate: that of its first file.
    int sampleRate() const;
};

class KvTestDataCatalogue
{
public:
    enum class Profile
    {
        Ci,
        Full
    };

    // Every audio file of every set, each once.
    static const std::vector<KvTestAudioFile>& audioFiles();
    // The sets and lists whose files the catalogue holds.
    static std::vector<const KvTestingDataFiles*> audioSets();
    // Every project file: the reference projects, the files of each older
    // release's folder and the hash reference project.
    static const std::vector<KvTestProjectFile>& projectFiles();
    // The catalogue's entry of a file of a set.
    static const KvTestAudioFile& audioFile(const KvTestingDataFiles* set, std::size_t index);
};
} // namespace KV::Test::Util
