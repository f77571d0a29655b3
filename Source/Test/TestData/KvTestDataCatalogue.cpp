#include "Test/TestData/KvTestDataCatalogue.h"

namespace KV::Test::Util
{
namespace
{
using namespace KV::Test::AutomatedTest::TestData;
using F = KvTestAudioFile::Format;
using S = KvTestAudioFile::Signal;
} // namespace

std::string KvTestAudioFile::relativePath() const
{
    const char* location = set->m_location == KvTestDataLocation::Audio ? KvTestingPaths::NextCloudAudioPath
                                                                        : KvTestingPaths::KV_ProjectFilesPath;
    return KvTestingPaths::joinPaths(location, set->m_folder, set->m_files.at(index));
}

std::uint64_t KvTestAudioFile::seed() const
{
    // FNV-1a of the path: the same file gets the same noise on every machine.
    std::uint64_t hash = 1469598103934665603ull;
    for (const unsigned char c : relativePath())
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

const std::vector<KvTestAudioFile>& KvTestDataCatalogue::audioFiles()
{
    // Lengths of the ci profile keep every set, and four times the 1234 set,
    // well inside one side of the default layout.
    static const std::vector<KvTestAudioFile> files{
        {&AudioFiles48_24_wav_LongTrack, 0, F::Wav, 48000, 24, S::Music, 0, 10, 300},
        {&AudioFiles192_24_flac, 0, F::Flac, 192000, 24, S::Music, 0, 4, 120},
        {&AudioFiles96_24_Upsampled_wav, 0, F::Wav, 96000, 24, S::Music, 0, 4, 180},
        {&AudioFiles96_24_Upsampled_wav, 1, F::Wav, 96000, 24, S::Music, 0, 4, 180},
        {&AudioFiles96_24_Upsampled_wav, 2, F::Wav, 96000, 24, S::Music, 0, 4, 180},
        {&AudioFiles96_24_Native_flac, 0, F::Flac, 96000, 24, S::Music, 0, 4, 120},
        {&AudioFiles96_24_Native_flac, 1, F::Flac, 96000, 24, S::Music, 0, 4, 120},
        {&AudioFiles96_24_Native_flac, 2, F::Flac, 96000, 24, S::Music, 0, 4, 120},
        {&AudioFiles96_24_Native_Stems_wav, 0, F::Wav, 96000, 24, S::Music, 0, 4, 120},
        {&AudioFiles96_24_Native_Stems_wav, 1, F::Wav, 96000, 24, S::Music, 0, 4, 120},
        {&AudioFiles96_24_Native_Stems_wav, 2, F::Wav, 96000, 24, S::Music, 0, 4, 120},
        {&AudioFiles48_24_wav, 0, F::Wav, 48000, 24, S::Music, 0, 4, 30},
        {&AudioFiles48_24_wav, 1, F::Wav, 48000, 24, S::Music, 0, 3, 40},
        {&AudioFiles48_24_wav, 2, F::Wav, 48000, 24, S::Music, 0, 3, 40},
        {&AudioFiles48_24_wav, 3, F::Wav, 48000, 24, S::Music, 0, 3, 40},
        {&AudioFiles48_24_wav, 4, F::Wav, 48000, 24, S::Music, 0, 3, 40},
        {&AudioFiles48_24_wav, 5, F::Wav, 48000, 24, S::Music, 0, 3, 40},
        {&AudioFiles44_32_wav, 0, F::Wav, 44100, 32, S::MusicClipped, 0, 4, 120},
        {&AudioFiles44_32_wav, 1, F::Wav, 44100, 32, S::Music, 0, 4, 120},
        {&AudioFiles88_24_flac, 0, F::Flac, 88200, 24, S::Music, 0, 4, 120},
        {&AudioFiles88_24_flac, 1, F::Flac, 88200, 24, S::Music, 0, 4, 120},
        {&AudioFiles96_32_wav, 0, F::Wav, 96000, 32, S::Music, 0, 4, 120},
        {&AudioFiles96_32_wav, 1, F::Wav, 96000, 32, S::Music, 0, 4, 120},
        {&AudioFiles_96_24_caf, 0, F::Caf, 96000, 32, S::Sine, 10000, 5, 30},
        {&AudioFiles_96_24_caf, 1, F::Caf, 96000, 32, S::Sine, 315, 5, 30},
        {&AudioFiles_96k_OneSideFull, 1, F::Wav, 96000, 24, S::Music, 0, 12, 600},
        {&AudioFiles_96k_OneSideFull, 2, F::Wav, 96000, 24, S::Music, 0, 12, 600},
        {&AudioFiles_NotSupportedSampleRates_wav, 0, F::Wav, 176400, 24, S::Music, 0, 3, 10},
        {&AudioFiles_NotSupportedSampleRates_wav, 1, F::Wav, 64000, 24, S::Music, 0, 3, 10},
        {&AudioFiles_NotSupportedSampleRates_wav, 2, F::Wav, 11025, 8, S::Music, 0, 3, 10},
        {&AudioFiles_NotSupportedSampleRates_wav, 3, F::Wav, 32000, 32, S::Music, 0, 3, 10},
        {&AudioFiles_NotSupportedSampleRates_wav, 4, F::Wav, 22050, 16, S::Music, 0, 3, 10},
        {&AudioFiles_NotSupportedSampleRates_flac, 0, F::Flac, 176400, 24, S::Music, 0, 3, 10},
    };
    return files;
}

std::vector<const KvTestingDataFiles*> KvTestDataCatalogue::audioSets()
{
    std::vector<const KvTestingDataFiles*> sets;
    for (const auto& set : AllTracks)
        sets.push_back(&set);
    for (const auto& set : AudioFiles_NotSupportedSampleRates)
        sets.push_back(&set);
    sets.push_back(&AudioFiles_96k_OneSideFull);
    return sets;
}
} // namespace KV::Test::Util
