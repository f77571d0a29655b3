#pragma once

#include <JuceHeader.h>

#include <vector>

namespace KV::Test::Util
{
// Scratch folders and files for tests, all in the application's private
// temporary folder. Each operation checks its result with KvTestVerify.
class KvTestingFileUtils
{
public:
    // A new folder "KvTestFolder-<uuid>", created and appended to `created`.
    static juce::File createTemporaryTestFolder(std::vector<juce::File>& created);
    // A new name "KvTestFile-<uuid>"; the file is not created.
    static juce::File createTemporaryTestFile();
    // The files lying directly in the folder.
    static std::vector<juce::File> getFilesInFolder(const juce::File& folder);
    // Every entry of the archive, extracted into a new temporary test folder.
    static juce::File extractToTemporaryTestFolder(std::vector<juce::File>& created, const juce::File& zip_file);
    // An uncompressed archive of the regular files lying directly in the folder.
    static juce::File zipFolderToTemporaryTestFile(const juce::File& folder);
    // Deletes a folder with its content or a file; a missing one is a failure.
    static bool deleteTestFileOrFolder(const juce::File& file);
};
} // namespace KV::Test::Util
