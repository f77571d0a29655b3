// Loads a project in the engine, lets the groove run that the load starts end
// and writes side 0's four groove channels and two preview channels as raw
// little-endian 32-bit floats, for hashing outside the application:
//   kv_hash_reference_dump PROJECT FOLDER
// writes groove_0.f32 ... groove_3.f32, preview_0.f32 and preview_1.f32 and
// prints each channel's length, peak and RMS level.
#include "Components/ProjectHandling/KvProjectProcessing.h"
#include "Infrastructure/Threading/KvSynchronizationId.h"
#include "Source/Components/ProjectHandling/KvAnnouncedMessages.h"
#include "Source/Components/ProjectHandling/KvProjectHandlingTestEnvironment.h"

#include <cstdio>

namespace
{
// Writes one channel without any header, so n samples make a file of 4n bytes: 1000 samples give
// 4000. Returns false when the file cannot be opened or a write failed.
bool writeChannel(const juce::AudioBuffer<float>& buffer, int channel, const juce::File& file)
{
    // A JUCE file stream opens an existing file at its end, so samples of an earlier run would
    // stay in front of the new ones.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    const float* samples = buffer.getReadPointer(channel);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        out.writeFloat(samples[i]); // little-endian
    // Flushed before the status is read, so that a failure to write the buffered rest is seen too.
    out.flush();
    std::printf("%-14s %9d samples  peak %.6f  rms %.6f\n", file.getFileName().toRawUTF8(), buffer.getNumSamples(),
                buffer.getMagnitude(channel, 0, buffer.getNumSamples()),
                buffer.getRMSLevel(channel, 0, buffer.getNumSamples()));
    return out.getStatus().wasOk();
}

// Returns the program's exit code: 0 once all six files are written, otherwise 1 with the reason
// on the standard error.
int dump(const juce::File& project_file, const juce::File& folder)
{
    using namespace KV::ProjectHandling;
    KV::Test::KvProjectHandlingTestEnvironment engine;
    KV::Test::KvAnnouncedErrors errors;
    // The order matters: the first project is started only in a ready engine, and the load below
    // is sent only once the engine is idle.
    if (!engine.isReady() || !engine.startFirstProject() || !engine.waitUntilIdle())
    {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    // The load, and the groove run it posts, end in DiscLayout.
    if (!engine.run(std::make_shared<KvEventLoadProject>(project_file, KV::Threading::SynchronizationId::LoadProject),
                    std::chrono::minutes(30)))
    {
        std::fprintf(stderr, "the load or its groove run did not end\n");
        return 1;
    }
    // Lets messages still queued after the run arrive before the errors are read.
    KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(50));
    for (const auto& error : errors.records())
        std::fprintf(stderr, "error %d: %s\n", error->getErrorCode(), error->getPublicText().c_str());
    // One recorded error is enough to fail, even when both kinds of data are there, so no files
    // come from a load that reported trouble.
    if (!errors.records().empty() ||
        !engine.state().hasFlags(ProjectStateFlags::HasGrooveData | ProjectStateFlags::HasPreviewData))
    {
        std::fprintf(stderr, "the project has no groove and preview data\n");
        return 1;
    }

    // Created without locking, so that the attempt below can fail and be reported. The lock lives
    // until the function returns, which covers the buffer references taken from it and the writing
    // of the files.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
    {
        std::fprintf(stderr, "the project data are locked\n");
        return 1;
    }
    const auto& side = lock.getAccess().getProjectDataConst().getSideRefConst(0);
    const auto& groove = side.getGrooveBufferRefConst();
    const auto& preview = side.getPreviewBufferRefConst();
    // The loops below use the fixed channel numbers 0 to 3 and 0 to 1, so other layouts must be
    // turned away first.
    if (groove.getNumChannels() != 4 || preview.getNumChannels() != 2)
    {
        std::fprintf(stderr, "side 0 holds %d groove and %d preview channels\n", groove.getNumChannels(),
                     preview.getNumChannels());
        return 1;
    }
    bool written = true;
    // The call stands left of the &&, so the remaining channels are still written after one has
    // failed, while a single failure keeps the result false.
    for (int channel = 0; channel < 4; ++channel)
        written = writeChannel(groove, channel, folder.getChildFile("groove_" + juce::String(channel) + ".f32")) && written;
    for (int channel = 0; channel < 2; ++channel)
        written = writeChannel(preview, channel, folder.getChildFile("preview_" + juce::String(channel) + ".f32")) && written;
    if (!written)
    {
        std::fprintf(stderr, "cannot write into %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: kv_hash_reference_dump PROJECT FOLDER\n");
        return 2;
    }
    // A relative argument is resolved against the working folder; an absolute path is taken as it
    // is.
    const juce::File project_file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[1]));
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[2]));
    // The folder is created only if the project exists, and one that is already there counts as
    // success.
    if (!project_file.existsAsFile() || !folder.createDirectory().wasOk())
    {
        std::fprintf(stderr, "no project %s, or cannot create %s\n", argv[1], argv[2]);
        return 1;
    }
    // Must outlive the engine, which is local to the function called below and so is gone before
    // JUCE shuts down.
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return dump(project_file, folder);
}
