// A project bundle (".groove", a zip archive) as loading a project reads it:
// a fresh working directory, the real unzip into it, then the documents read
// from there (the current JSON members, or "config.json" of the older format)
// under the project-data write lock. Nothing may be written outside the
// working directory, links never come out of an archive, and a refused
// bundle leaves the live project (and the project sample rate) as it was and
// no half-extracted working directory.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "KvFuzzEnvironment.h"
#include "KvFuzzProjectHandler.h"

namespace
{
using KV::Fuzz::KvFuzzEnvironment;

// Every path below the folder, links not followed, except those below `skipped`.
std::set<std::string> listing(const juce::File& folder, const juce::File& skipped)
{
    std::set<std::string> paths;
    for (const auto& entry :
         folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        if (entry != skipped && !entry.isAChildOf(skipped))
            paths.insert(entry.getFullPathName().toStdString());
    return paths;
}

// Only real folders and regular files come out of an archive.
bool holdsOnlyFilesAndFolders(const juce::File& folder)
{
    for (const auto& entry :
         folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        struct stat status
        {
        };
        if (::lstat(entry.getFullPathName().toRawUTF8(), &status) != 0 ||
            !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& environment = KvFuzzEnvironment::get();
    // Never destroyed: it must outlive every input, and the services go at exit.
    static auto* handler = new KV::Fuzz::KvFuzzProjectHandler();
    static const bool rate_set = KV::Audio::KvSampleRateHandler::setSampleRate(44100.0);
    (void)rate_set;
    auto& files = handler->files();

    // The bundle lies outside the working directory, as a user's file does.
    const juce::File bundle = environment.writeInput("input.groove", data, size);
    // A fresh working directory, as a load begins.
    files.resetForNewProject();
    const juce::File working_directory = files.getWorkingDirectory();
    const std::string records_before = handler->recordsTextBeforeLoad();
    const double rate_before = KV::Audio::KvSampleRateHandler::getSampleRate();
    const std::set<std::string> outside_before = listing(environment.folder(), working_directory);

    bool refused = false;
    try
    {
        files.unzipProjectBundle(bundle);
    }
    catch (...)
    {
        refused = true;
        // A half-extracted directory is never kept.
        if (working_directory.exists() &&
            !working_directory.findChildFiles(juce::File::findFilesAndDirectories, false).isEmpty())
            std::abort();
    }
    // No entry reached outside the working directory, whatever it was.
    if (listing(environment.folder(), working_directory) != outside_before)
        std::abort();
    if (!refused)
    {
        if (!holdsOnlyFilesAndFolders(working_directory))
            std::abort();
        KV::ThreadPool::KvJobControlObject job(nullptr, KV::ThreadPool::KvJobId(),
                                               KV::ThreadPool::KvJobGroupId::LoadProject);
        try
        {
            handler->readProjectFile(job);
        }
        catch (...)
        {
            refused = true;
        }
    }
    if (refused && (handler->recordsText() != records_before ||
                    KV::Audio::KvSampleRateHandler::getSampleRate() != rate_before))
        std::abort();

    // The next input starts from the same rate and an empty temporary folder.
    if (KV::Audio::KvSampleRateHandler::getSampleRate() != rate_before)
        KV::Audio::KvSampleRateHandler::setSampleRate(rate_before);
    files.deleteWorkingDirectory();
    KvFuzzEnvironment::dropRaisedErrors();
    return 0;
}
