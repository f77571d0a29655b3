/*
 * Describes what each test audio file and project should contain, so that the files can be made
 * and checked from one table. Audio rows point to a named set and an index, and project rows list
 * their sides as sources that point the same way; audioFile joins the two by turning such a pair
 * into its row. Both tables are built on first use and live until the program ends, so references
 * to their rows stay valid. Paths, track counts, rates and seeds are derived from the rows on each
 * call and not stored.
 */
#include "Test/TestData/KvTestDataCatalogue.h"

#include <stdexcept>

namespace KV::Test::Util
{
namespace
{
using namespace KV::Test::AutomatedTest::TestData;
using F = KvTestAudioFile::Format;
using S = KvTestAudioFile::Signal;
} // namespace

// Needs a set that is not null; an index past the set's files throws std::out_of_range from at().
std::string KvTestAudioFile::relativePath() const
{
    const char* location = set->m_location == KvTestDataLocation::Audio ? KvTestingPaths::NextCloudAudioPath
                                                                        : KvTestingPaths::KV_ProjectFilesPath;
    return KvTestingPaths::joinPaths(location, set->m_folder, set->m_files.at(index));
}

std::string KvTestProjectFile::relativePath() const
{
    return KvTestingPaths::joinPaths(KvTestingPaths::KV_ProjectFilesPath, folder, file);
}

// Counts tracks and not files: a source with several parts gives that many. The hash reference
// project has a first side of 2 + 1 parts and a second of 1, which gives {3, 1}.
std::vector<int> KvTestProjectFile::tracksPerSide() const
{
    std::vector<int> counts;
    for (const auto& side : sides)
    {
        int tracks = 0;
        for (const auto& source : side)
            tracks += source.parts;
        counts.push_back(tracks);
    }
    return counts;
}

// Sums the sides, so it agrees with tracksPerSide by construction: {3, 1} gives 4, and a project
// without sides gives 0.
int KvTestProjectFile::trackCount() const
{
    int tracks = 0;
    for (const int count : tracksPerSide())
        tracks += count;
    return tracks;
}

// Takes the rate of the first source on the first side for the whole project, so the sources of
// one project must share a rate, as they do in the table. The 44/32 project gives 44100. A project
// without sides, or with an empty first one, throws std::out_of_range.
int KvTestProjectFile::sampleRate() const
{
    const auto& first = sides.at(0).at(0);
    return KvTestDataCatalogue::audioFile(first.set, first.index).sample_rate;
}

std::uint64_t KvTestAudioFile::seed() const
{
    // FNV-1a of the path: the same file gets the same noise on every machine.
    std::uint64_t hash = 1469598103934665603ull;
    // The unsigned char keeps bytes above 127 from being sign-extended, which would make the
    // result depend on the platform's char type. The product wraps modulo 2^64, which is well
    // defined for unsigned numbers. Renaming or moving a file changes its path and so its seed.
    for (const unsigned char c : relativePath())
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// One row for each distinct file. The number after the signal is the frequency and is nonzero for
// the sines alone; the last two are the lengths in seconds for the ci and the long profile, so the
// Long Drift row means 10 s or 300 s. A file shared by several sets gets one row, under one of
// them.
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
        // The one-side set's first track is the upsampled set's first (3 min):
        // with these two the long profile's side lasts 15 min, about 90 % of
        // the default record.
        {&AudioFiles_96k_OneSideFull, 1, F::Wav, 96000, 24, S::Music, 0, 12, 360},
        {&AudioFiles_96k_OneSideFull, 2, F::Wav, 96000, 24, S::Music, 0, 12, 360},
        {&AudioFiles_NotSupportedSampleRates_wav, 0, F::Wav, 176400, 24, S::Music, 0, 3, 10},
        {&AudioFiles_NotSupportedSampleRates_wav, 1, F::Wav, 64000, 24, S::Music, 0, 3, 10},
        {&AudioFiles_NotSupportedSampleRates_wav, 2, F::Wav, 11025, 8, S::Music, 0, 3, 10},
        {&AudioFiles_NotSupportedSampleRates_wav, 3, F::Wav, 32000, 32, S::Music, 0, 3, 10},
        {&AudioFiles_NotSupportedSampleRates_wav, 4, F::Wav, 22050, 16, S::Music, 0, 3, 10},
        {&AudioFiles_NotSupportedSampleRates_flac, 0, F::Flac, 176400, 24, S::Music, 0, 3, 10},
    };
    return files;
}

// Lists 12 + 2 + 1 = 15 sets. Apart from the last, the pointers lead to the copies inside the two
// lists, so they cannot be compared with the address of a named set; audioFile copes with them by
// matching paths.
std::vector<const KvTestingDataFiles*> KvTestDataCatalogue::audioSets()
{
    std::vector<const KvTestingDataFiles*> sets;
    for (const auto& set : AllTracks)
        sets.push_back(&set);
    for (const auto& set : AudioFiles_NotSupportedSampleRates)
        sets.push_back(&set);
    // Added by name because neither list contains it.
    sets.push_back(&AudioFiles_96k_OneSideFull);
    return sets;
}

// Each row gives folder, file, format, release and the sides with their sources. The last two
// fields are set for the hash reference project alone, the one whose groove is generated on
// loading and whose masters have a fixed length.
const std::vector<KvTestProjectFile>& KvTestDataCatalogue::projectFiles()
{
    using Format = KvTestProjectFile::Format;
    // A source is one whole file unless a number of parts is given: one(set, 0, 2) cuts the first
    // master into two tracks. The address of the set is stored, so it must be a named set that
    // outlives the table.
    const auto one = [](const KvTestingDataFiles& set, std::size_t index, int parts = 1) {
        return KvTestProjectSource{&set, index, parts};
    };
    // Has to stay a reference. A copy would be a local object, and the static table below would
    // keep its address after this function has returned.
    const auto& set = AudioFiles48_24_wav;
    // The reference projects hold whole files, one track each, at the rate
    // their name gives; the older releases' files cut their masters into
    // several tracks. The hash reference project's groove is generated when
    // it is loaded, from masters of a fixed length.
    static const std::vector<KvTestProjectFile> files{
        {ProjectFile_44_32.m_folder, ProjectFile_44_32.m_files.at(0), Format::Current, "",
         {{one(AudioFiles44_32_wav, 0), one(AudioFiles44_32_wav, 1)}}, false, 0},
        {ProjectFile_48_24.m_folder, ProjectFile_48_24.m_files.at(0), Format::Current, "",
         {{one(set, 0), one(set, 1), one(set, 2)}, {one(set, 3), one(set, 4), one(set, 5)}}, false, 0},
        {ProjectFile_88_24.m_folder, ProjectFile_88_24.m_files.at(0), Format::Current, "",
         {{one(AudioFiles88_24_flac, 0), one(AudioFiles88_24_flac, 1)}}, false, 0},
        {ProjectFile_96_24.m_folder, ProjectFile_96_24.m_files.at(0), Format::Current, "",
         {{one(AudioFiles96_24_Native_Stems_wav, 0), one(AudioFiles96_24_Native_Stems_wav, 1),
           one(AudioFiles96_24_Native_Stems_wav, 2)}},
         false, 0},
        {AllProjectFileVersions.at(0), "Session v1.0.0.groove", Format::Older, "1.0.0",
         {{one(set, 0, 2), one(set, 1)}, {one(set, 2)}}, false, 0},
        {AllProjectFileVersions.at(1), "Session v1.0.1.groove", Format::Older, "1.0.1",
         {{one(set, 3), one(set, 4, 3)}}, false, 0},
        {AllProjectFileVersions.at(2), "Session v1.1.0.groove", Format::Older, "1.1.0",
         {{one(set, 5, 2)}, {one(set, 0), one(set, 1)}, {one(set, 2)}}, false, 0},
        {HashReferenceProject.m_folder, HashReferenceProject.m_files.at(0), Format::Older, "1.1.0",
         {{one(set, 0, 2), one(set, 1)}, {one(set, 2)}}, true, 6},
    };
    return files;
}

// Looks in two passes, first by identity and then by path. The row found by path names its own set
// and index, which may differ from those asked for.
const KvTestAudioFile& KvTestDataCatalogue::audioFile(const KvTestingDataFiles* set, std::size_t index)
{
    // Compares addresses and not contents, so this pass succeeds for the named sets alone. For a
    // copy from one of the lists, or an index without a row, it finds nothing and the search goes
    // on.
    for (const auto& file : audioFiles())
        if (file.set == set && file.index == index)
            return file;
    // Sets copying another set's files (the 24 tracks, the short file) name them by path.
    const std::string path = KvTestingPaths::joinPaths(KvTestingPaths::NextCloudAudioPath, set->m_folder,
                                                       set->m_files.at(index));
    // Index 7 of the 24 tracks is "02_Two.wav", whose path equals that of index 1 of the 1234 set,
    // so that row is returned. In the same way index 0 of the one-side set leads to the first
    // upsampled file.
    for (const auto& file : audioFiles())
        if (file.relativePath() == path)
            return file;
    // Reached when a set names a file that has no row; the path in the text tells which row to
    // add.
    throw std::out_of_range("no catalogue entry for " + path);
}
} // namespace KV::Test::Util
