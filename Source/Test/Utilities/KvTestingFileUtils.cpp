/*
 * Creates, fills, packs and removes scratch files for tests under the temporary data directory.
 * Unpacking builds on createTemporaryTestFolder and packing on createTemporaryTestFile, and a
 * fresh UUID keeps their names from clashing. Failures go to KvTestVerify, which may throw or
 * return depending on its settings, so code after a check can run with a failed result.
 */
#include "Test/Utilities/KvTestingFileUtils.h"

#include "Components/FileHandlers/ProjectFiles/KvProjectBundleArchive.h"
#include "Test/Utilities/KvTestVerify.h"
#include "Utilities/KvFile.h"

namespace KV::Test::Util
{
namespace
{
juce::File newTemporaryChild(const juce::String& prefix)
{
    return KV::Util::KvFile::getTempDataDirectory().getChildFile(prefix + juce::Uuid().toString());
}
} // namespace

juce::File KvTestingFileUtils::createTemporaryTestFolder(std::vector<juce::File>& created)
{
    const juce::File folder = newTemporaryChild("KvTestFolder-");
    if (!folder.isDirectory())
        KvTestVerify::verify(folder.createDirectory().wasOk());
    created.push_back(folder);
    return folder;
}

juce::File KvTestingFileUtils::createTemporaryTestFile()
{
    return newTemporaryChild("KvTestFile-");
}

std::vector<juce::File> KvTestingFileUtils::getFilesInFolder(const juce::File& folder)
{
    std::vector<juce::File> files;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        files.push_back(file);
    return files;
}

juce::File KvTestingFileUtils::extractToTemporaryTestFolder(std::vector<juce::File>& created, const juce::File& zip_file)
{
    // The folder is in `created` before extraction starts, so a caller that clears up from that
    // list also reaches a half-filled folder after a failure.
    const juce::File folder = createTemporaryTestFolder(created);
    // The bundle extraction refuses links, absolute and escaping names.
    KvTestVerify::verify(KV::FileHandling::KvProjectBundleArchive::extract(zip_file, folder).empty());
    return folder;
}

juce::File KvTestingFileUtils::zipFolderToTemporaryTestFile(const juce::File& folder)
{
    juce::ZipFile::Builder builder;
    for (const auto& file : getFilesInFolder(folder))
        if (!file.isSymbolicLink())
            builder.addFile(file, 0, file.getRelativePathFrom(folder));
    const juce::File zip_file = createTemporaryTestFile();
    juce::FileOutputStream stream(zip_file, 16384);
    KvTestVerify::verify(stream.openedOk());
    // Asked again because verify can return after a failure, and nothing may be written to a
    // stream that did not open.
    if (stream.openedOk())
    {
        KvTestVerify::verify(builder.writeToStream(stream, nullptr));
        // Bytes can still sit in the stream's buffer, so the status is read after the flush to
        // catch a late write error.
        stream.flush();
        KvTestVerify::verify(stream.getStatus().wasOk());
    }
    return zip_file;
}

bool KvTestingFileUtils::deleteTestFileOrFolder(const juce::File& file)
{
    bool deleted = false;
    if (file.isDirectory())
        deleted = file.deleteRecursively(false);
    else if (file.existsAsFile())
        deleted = file.deleteFile();
    KvTestVerify::verify(deleted);
    return deleted;
}
} // namespace KV::Test::Util
