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
};
} // namespace KV::Test::Util
