/*
 * Gives names to groups of audio and project files, each with a display name, a location, a folder
 * and file names relative to it. The catalogue refers to a file by the address of its set and its
 * index, so the order of names within a set is part of the contract: a new name belongs at the
 * end, together with a catalogue row. The vectors hold copies, whose addresses differ from those
 * of the named sets.
 */
#pragma once

// The named self-test data sets. Each is one shared object, built before the
// program starts, in this order; a list comes after the sets it copies.

#include "Test/TestData/KvTestingDataFiles.h"

#include <string>
#include <vector>

namespace KV::Test::AutomatedTest::TestData
{
using KV::Test::Util::KvTestDataLocation;
using KV::Test::Util::KvTestingDataFiles;

// Spans two album folders, so the file names carry part of the path. The first file is also the
// first one of the one-side set below.
inline const KvTestingDataFiles AudioFiles96_24_Upsampled_wav{
    "Orchard Lane 96/24 upsampled (wav)", KvTestDataLocation::Audio, "Music",
    {"96k Upsampled/Orchard Lane - Harbour Lights/01 Harbour Lights.wav",
     "96k Upsampled/Orchard Lane - Harbour Lights/11 Last Ferry.wav",
     "96k Upsampled/Mira Voss - Quiet Rooms/03 Quiet Rooms.wav"}};

// The folder is shared with the 88.2, 192 and 176.4 kHz FLAC sets; the sets differ in their file
// names alone.
inline const KvTestingDataFiles AudioFiles96_24_Native_flac{
    "Northgate Records native (flac)", KvTestDataLocation::Audio, "Music/96k Native/Northgate Records",
    {"NGR001_96k.flac", "NGR002_96k.flac", "NGR003_96k.flac"}};

// The names are not in sorted order: index 1 is the file starting with 09 and index 2 the one
// starting with 08. The 96/24 project takes its tracks in this order.
inline const KvTestingDataFiles AudioFiles96_24_Native_Stems_wav{
    "Stems 96/24 native (wav)", KvTestDataLocation::Audio, "Music/96k Native/Stems",
    {"06-Bass-110205_1702.wav", "09-Agit-110205_1812-01.wav", "08-Egit-110221_2032-01.wav"}};

inline const KvTestingDataFiles AudioFiles96_32_wav{"Music 96/32 (wav)", KvTestDataLocation::Audio,
                                                    "Music/96k Upsampled",
                                                    {"Mira Voss/Open Water.wav", "Orchard Lane/Night Train_96k.wav"}};

// The masters of the 48/24 project, of the older session projects and of the hash reference
// project, picked there by index. Swapping two names would change the content of all of these.
inline const KvTestingDataFiles AudioFiles48_24_wav{
    "1234 48/24 (wav)", KvTestDataLocation::Audio, "Music/48k/1234",
    {"01_One.wav", "02_Two.wav", "03_Three.wav", "04_Four.wav", "05_Five.wav", "06_Six.wav"}};

inline const KvTestingDataFiles AudioFiles48_24_wav_LongTrack{"Long Drift 48/24 (wav)", KvTestDataLocation::Audio,
                                                              "Music/48k/Long Drift", {"01 Long Drift_V1.wav"}};

// Index 0 is the clipped recording, and the catalogue gives that index a clipped signal, so the
// two names must not change places.
inline const KvTestingDataFiles AudioFiles44_32_wav{"Paper Kites 44/32 (wav)", KvTestDataLocation::Audio,
                                                    "Music/44k1/Orchard Lane",
                                                    {"Paper Kites (clipped).wav", "Paper Kites.wav"}};

// The catalogue describes both as 32-bit sines of 10000 and 315 Hz, in the order of the names
// here.
inline const KvTestingDataFiles AudioFiles_96_24_caf{"Test Signals 96/24 (caf)", KvTestDataLocation::Audio,
                                                     "Test Signals/96k",
                                                     {"Sine 10kHz 0dB 96k 32bit.caf", "Sine 315Hz 0dB 96k 32bit.caf"}};

inline const KvTestingDataFiles AudioFiles88_24_flac{"Northgate Records 88/24 (flac)", KvTestDataLocation::Audio,
                                                     "Music/96k Native/Northgate Records",
                                                     {"NGR004_88k_24bit.flac", "NGR005_88k_24bit.flac"}};

inline const KvTestingDataFiles AudioFiles192_24_flac{"Northgate Records 192/24 (flac)", KvTestDataLocation::Audio,
                                                      "Music/96k Native/Northgate Records", {"NGR006_192k.flac"}};

// The six files of the 1234 set four times over, 4 x 6 = 24 entries, so each file is used
// repeatedly. The repeats have no catalogue rows of their own and are found by path.
inline const KvTestingDataFiles AudioFiles_24Tracks{
    "1234 (24 Tracks) 48/24 (wav)", KvTestDataLocation::Audio, "Music/48k/1234",
    {"01_One.wav", "02_Two.wav", "03_Three.wav", "04_Four.wav", "05_Five.wav", "06_Six.wav",
     "01_One.wav", "02_Two.wav", "03_Three.wav", "04_Four.wav", "05_Five.wav", "06_Six.wav",
     "01_One.wav", "02_Two.wav", "03_Three.wav", "04_Four.wav", "05_Five.wav", "06_Six.wav",
     "01_One.wav", "02_Two.wav", "03_Three.wav", "04_Four.wav", "05_Five.wav", "06_Six.wav"}};

// The same file as index 0 of the 1234 set, also without a row of its own.
inline const KvTestingDataFiles AudioFiles_OneShortFile{"One (short) 48/24 (wav)", KvTestDataLocation::Audio,
                                                        "Music/48k/1234", {"01_One.wav"}};

// Holds the sets whose sample rates are supported. A pointer to an element here is not the address
// of the named set, so a catalogue lookup with it matches by path. The one-side set is left out
// and has to be used by name.
inline const std::vector<KvTestingDataFiles> AllTracks{
    AudioFiles48_24_wav_LongTrack, AudioFiles192_24_flac, AudioFiles96_24_Upsampled_wav, AudioFiles96_24_Native_flac,
    AudioFiles96_24_Native_Stems_wav, AudioFiles48_24_wav, AudioFiles44_32_wav, AudioFiles88_24_flac,
    AudioFiles96_32_wav, AudioFiles_24Tracks, AudioFiles_OneShortFile, AudioFiles_96_24_caf};

// Index 0 is the upsampled set's first file under a different split of folder and name; the joined
// path is the same, which is how the catalogue finds it.
inline const KvTestingDataFiles AudioFiles_96k_OneSideFull{
    "One side full 96k", KvTestDataLocation::Audio, "Music/96k Upsampled/Orchard Lane - Harbour Lights",
    {"01 Harbour Lights.wav", "02 Tide Lines.wav", "03 Salt Road.wav"}};

// The catalogue repeats the rates in this order: 176400, 64000, 11025, 32000 and 22050 Hz, with 8
// bits for the third and 32 for the fourth.
inline const KvTestingDataFiles AudioFiles_NotSupportedSampleRates_wav{
    "Not supported sample rates (wav)", KvTestDataLocation::Audio, "Music/NotSupportedSampleRates",
    {"Test Tone_176k_24.wav", "Test Tone_64k_24.wav", "Test Tone_11k_8.wav", "Test Tone_32k_32.wav",
     "Test Tone_22k_16.wav"}};

inline const KvTestingDataFiles AudioFiles_NotSupportedSampleRates_flac{
    "Not supported sample rates (flac)", KvTestDataLocation::Audio, "Music/96k Native/Northgate Records",
    {"NGR007_176k_24bit.flac"}};

// Kept apart from AllTracks, so that a loop over that list does not meet files whose rate is
// refused.
inline const std::vector<KvTestingDataFiles> AudioFiles_NotSupportedSampleRates{
    AudioFiles_NotSupportedSampleRates_flac, AudioFiles_NotSupportedSampleRates_wav};

// For this and the following project sets the catalogue reads the folder and the first file name,
// so each must hold at least one name.
inline const KvTestingDataFiles ProjectFile_44_32{"Project 44/32", KvTestDataLocation::ProjectFiles, "",
                                                  {"Project_44_32.groove"}};
inline const KvTestingDataFiles ProjectFile_48_24{"Project 48/24", KvTestDataLocation::ProjectFiles, "",
                                                  {"Project_48_24.groove"}};
inline const KvTestingDataFiles ProjectFile_88_24{"Project 88/24", KvTestDataLocation::ProjectFiles, "",
                                                  {"Project_88_24.groove"}};
inline const KvTestingDataFiles ProjectFile_96_24{"Project 96/24", KvTestDataLocation::ProjectFiles, "",
                                                  {"Project_96_24.groove"}};
// Not part of AllProjectFiles: loading it starts a groove run, and the reference digests belong to
// this project alone.
inline const KvTestingDataFiles HashReferenceProject{"Hash check", KvTestDataLocation::ProjectFiles,
                                                     "2021-05-04 - Hash Reference Project",
                                                     {"Hash Reference v1.1.0.groove"}};

// The four projects in the current format; the older ones are reached through the version names
// below.
inline const std::vector<KvTestingDataFiles> AllProjectFiles{ProjectFile_44_32, ProjectFile_48_24, ProjectFile_88_24,
                                                             ProjectFile_96_24};

// Each entry is also the folder of a session project, which the catalogue picks by position: entry
// 1, "v1.0.1", holds "Session v1.0.1.groove". Inserting a version in the middle would pair folders
// with the wrong files; append instead and add a project row.
inline const std::vector<std::string> AllProjectFileVersions{"v1.0.0", "v1.0.1", "v1.1.0"};
} // namespace KV::Test::AutomatedTest::TestData
