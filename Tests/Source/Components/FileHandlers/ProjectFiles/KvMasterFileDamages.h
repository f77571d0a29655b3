#pragma once

#include <JuceHeader.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KV::Test
{
// A track's master file as a test wrote it through the project handler: a
// WAV whose sample data (`frames` frames of `frame_bytes` bytes) ends the
// file, and the track reads all of it.
struct KvMasterFixture
{
    int frames = 0;
    int frame_bytes = 0;
    // Makes the project handler forget that Kelvane wrote the file, which
    // stays as it is.
    std::function<void()> forget_record;
};

// What may befall a master file in the working folder, and how every road
// that reads it for the user (save, side shown, export) must refuse it:
// as missing or as changed, and why, in the words the checks use.
struct KvMasterFileDamage
{
    const char* name;
    // Spoils the file; returns the reason expected, worked out from the file
    // as it was and the fixture.
    std::function<std::string(const juce::File& master, const KvMasterFixture& fixture)> apply;
    bool missing = false;
    // Root opens any file: the case cannot be made then.
    bool needs_permissions = false;
};

inline void overwriteAt(const juce::File& file, std::int64_t position, const std::string& bytes)
{
    juce::FileOutputStream out(file);
    EXPECT_TRUE(out.openedOk() && out.setPosition(position) && out.write(bytes.data(), bytes.size()));
}

inline const std::vector<KvMasterFileDamage>& masterFileDamages()
{
    static const std::vector<KvMasterFileDamage> damages = {
        {"gone",
         [](const juce::File& master, const KvMasterFixture&)
         {
             EXPECT_TRUE(master.deleteFile());
             return std::string("it is missing");
         },
         true},
        {"a link to it in its place",
         [](const juce::File& master, const KvMasterFixture&)
         {
             const juce::File real = master.getSiblingFile(master.getFileName() + "-linked");
             EXPECT_TRUE(master.moveFileTo(real));
             EXPECT_TRUE(real.createSymbolicLink(master, true));
             return std::string("it is not a regular file");
         },
         true},
        {"not readable",
         [](const juce::File& master, const KvMasterFixture&)
         {
             EXPECT_EQ(::chmod(master.getFullPathName().toRawUTF8(), 0), 0);
             return std::string("it cannot be opened for reading");
         },
         true, true},
        {"not written by Kelvane",
         [](const juce::File&, const KvMasterFixture& fixture)
         {
             fixture.forget_record();
             return std::string("Kelvane has no record of writing it");
         }},
        {"no audio header",
         [](const juce::File& master, const KvMasterFixture&)
         {
             overwriteAt(master, 0, "JUNK");
             return std::string("it is not an audio file Kelvane can read");
         }},
        {"one frame short",
         [](const juce::File& master, const KvMasterFixture& fixture)
         {
             EXPECT_EQ(::truncate(master.getFullPathName().toRawUTF8(), master.getSize() - fixture.frame_bytes), 0);
             return "it holds " + std::to_string(fixture.frames - 1) + " samples, and the track needs " +
                    std::to_string(fixture.frames);
         }},
        {"longer",
         [](const juce::File& master, const KvMasterFixture&)
         {
             const std::int64_t size = master.getSize();
             overwriteAt(master, size, std::string(16, '\0'));
             return "it is " + std::to_string(size + 16) + " bytes long, and Kelvane wrote " + std::to_string(size);
         }},
        {"other samples of the same length",
         [](const juce::File& master, const KvMasterFixture& fixture)
         {
             const std::int64_t data_start = master.getSize() - std::int64_t{fixture.frames} * fixture.frame_bytes;
             overwriteAt(master, data_start + std::int64_t{fixture.frames / 2} * fixture.frame_bytes,
                         std::string(std::size_t(4 * fixture.frame_bytes), '\x5a'));
             return std::string("its bytes are not the ones Kelvane wrote");
         }},
    };
    return damages;
}

// Root reads a file whatever its permissions say.
inline bool permissionsHold()
{
    return ::geteuid() != 0;
}
} // namespace KV::Test
