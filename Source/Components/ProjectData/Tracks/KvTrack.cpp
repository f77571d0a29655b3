#include "Components/ProjectData/Tracks/KvTrack.h"

#include <algorithm>
#include <string>

#include "Components/FileHandlers/KvAudioFileReader.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Infrastructure/Threading/KvParallelChunks.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/SystemMemory.h"

namespace KV::Data
{
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

KvTrack::KvTrack() : KvTrack(juce::String(), juce::String(), 0, 0)
{
}

KvTrack::KvTrack(const juce::String& master_file, const juce::String& title, int start_sample, int sample_count)
    : TrackTitle(ItemId::TrackTitle, title.toStdString()), MasterFile(ItemId::MasterFile, master_file.toStdString()),
      StartSample(ItemId::StartSample, start_sample), SampleCount(ItemId::SampleCount, sample_count)
{
}

KvTrack::KvTrack(const KvTrack& other)
    : m_order_key(other.m_order_key), m_uuid(other.m_uuid), m_project_handler(other.m_project_handler),
      TrackTitle(other.TrackTitle), MasterFile(other.MasterFile), StartSample(other.StartSample),
      SampleCount(other.SampleCount), m_effects(other.m_effects)
{
    copyAudioFrom(other);
}

KvTrack::KvTrack(KvTrack&& other) noexcept
    : m_order_key(other.m_order_key), m_uuid(other.m_uuid), m_project_handler(other.m_project_handler),
      TrackTitle(other.TrackTitle), MasterFile(other.MasterFile), StartSample(other.StartSample),
      SampleCount(other.SampleCount), m_effects(std::move(other.m_effects))
{
    moveAudioFrom(other);
}

void KvTrack::copyAudioFrom(const KvTrack& other)
{
    // Audio that is out stays out in the copy: both read the same master file.
    const std::scoped_lock lock(*other.m_audio_mutex);
    m_master_buffer = other.m_master_buffer;
    m_audio_from_master = other.m_audio_from_master;
    m_audio_out.store(other.m_audio_out.load(std::memory_order_acquire), std::memory_order_release);
}

void KvTrack::moveAudioFrom(KvTrack& other)
{
    const std::scoped_lock lock(*other.m_audio_mutex);
    m_master_buffer.juce::AudioBuffer<float>::operator=(std::move(other.m_master_buffer));
    m_audio_from_master = other.m_audio_from_master;
    m_audio_out.store(other.m_audio_out.load(std::memory_order_acquire), std::memory_order_release);
    // The source is left without audio, as if its stretch were written empty.
    other.m_master_buffer = KvStereoBuffer();
    other.m_audio_from_master = false;
    other.m_audio_out.store(false, std::memory_order_release);
}

void KvTrack::assignValues(const KvTrack& other)
{
    m_order_key = other.m_order_key;
    m_uuid = other.m_uuid;
    m_project_handler = other.m_project_handler;
    TrackTitle = other.TrackTitle;
    MasterFile = other.MasterFile;
    StartSample = other.StartSample;
    SampleCount = other.SampleCount;
}

KvTrack& KvTrack::operator=(const KvTrack& other)
{
    if (this != &other)
    {
        assignValues(other);
        copyAudioFrom(other);
        m_effects = other.m_effects;
    }
    return *this;
}

KvTrack& KvTrack::operator=(KvTrack&& other) noexcept
{
    if (this != &other)
    {
        assignValues(other);
        moveAudioFrom(other);
        m_effects = std::move(other.m_effects);
    }
    return *this;
}

juce::String KvTrack::getTrackTitle() const
{
    return juce::String(TrackTitle.get());
}

void KvTrack::setTrackTitle(const juce::String& title)
{
    TrackTitle.set(title.toStdString(), ChangeOptions::SendNotification, ChangeSource::Assignment);
}

juce::String KvTrack::getMasterFileName() const
{
    return juce::String(MasterFile.get());
}

int KvTrack::getStartSample() const
{
    return StartSample.get();
}

int KvTrack::getSampleCount() const
{
    return SampleCount.get();
}

void KvTrack::setSampleCount(int count)
{
    KV_PRECONDITION(m_master_buffer.getNumSamples() == 0);
    // Audio out of memory is loaded too: it would come back as another stretch.
    KV_PRECONDITION(isAudioInMemory());
    SampleCount.set(count, ChangeOptions::SendNotification, ChangeSource::Assignment);
}

void KvTrack::setEffectsContainer(const KvAudioEffectsContainer& effects)
{
    if (&effects != &m_effects)
        m_effects = effects;
}

bool KvTrack::isPlainFileName(const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (auto text = name.getCharPointer(); !text.isEmpty(); ++text)
    {
        const juce::juce_wchar character = *text;
        if (character == '/' || character == '\\' || character < 0x20 || character == 0x7f)
            return false;
    }
    return true;
}

KV::ProjectHandling::KvIProjectHandler* KvTrack::getProjectHandler() const
{
    // Looked up when first needed: tracks exist before the handler is registered.
    if (m_project_handler == nullptr)
        m_project_handler = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>();
    return m_project_handler;
}

juce::File KvTrack::getSafeMasterFile() const
{
    const juce::String name = getMasterFileName();
    if (!isPlainFileName(name))
        return {};
    const juce::File file = getProjectHandler()->getFile(name);
    if (file.getFileName() != name || file.isSymbolicLink())
        return {};
    return file;
}

void KvTrack::readMasterFile()
{
    KvStereoBuffer audio;
    bool reading = false;
    try
    {
        readStretch(audio, reading);
    }
    catch (...)
    {
        // Refused before reading: nothing changes. Failed while reading: the
        // audio is not loaded.
        if (reading)
        {
            const std::scoped_lock lock(*m_audio_mutex);
            m_master_buffer = KvStereoBuffer();
            m_audio_from_master = false;
            m_audio_out.store(false, std::memory_order_release);
        }
        throw;
    }
    const std::scoped_lock lock(*m_audio_mutex);
    m_master_buffer.juce::AudioBuffer<float>::operator=(std::move(audio));
    m_audio_from_master = true;
    m_audio_out.store(false, std::memory_order_release);
}

std::string KvTrack::stretchRefusal(int available, int start, int count)
{
    if (start < 0 || count <= 0)
        return "Master file range is invalid. Start:" + std::to_string(start) + ", Count:" + std::to_string(count);
    const std::int64_t required = static_cast<std::int64_t>(start) + count;
    if (available < 1 || required > available)
        return "Master file has not enough samples. Expected:" + std::to_string(required) +
               ", Got:" + std::to_string(available);
    return {};
}

bool KvTrack::readStretch(KvStereoBuffer& target, bool& reading, KvSideLoadMonitor* monitor) const
{
    using namespace KV::ErrorHandling;
    const std::string master_name = MasterFile.get();
    const juce::File file = getSafeMasterFile();
    const bool safe = file != juce::File();

    // Nothing is read from a name that could point outside the working directory.
    int available = 0;
    std::unique_ptr<KvAudioFileReader> reader;
    if (safe)
    {
        reader = std::make_unique<KvAudioFileReader>(file);
        available = reader->getSampleCount();
    }

    const int start = StartSample.get();
    const int count = SampleCount.get();
    const std::string refusal = safe ? stretchRefusal(available, start, count)
                                     : "Master file name is not a file of the working directory: " + master_name;
    const bool fits = refusal.empty();

    KvConditionVerifier<ErrorCode::File::Corrupt> verifier(master_name);
    if (!fits)
        verifier.getErrorData()->setAdditionalText(refusal);
    if (!verifier.verify(KV_SOURCE_LOCATION, fits))
    {
        verifier.throwError();
        return false;
    }

    reading = true;
    // Every frame is read below: the new pages are touched once, by the read.
    target.setSize(KvStereoBuffer::ChannelCount, count, false, false, false);
    for (int channel = 0; channel < KvStereoBuffer::ChannelCount; ++channel)
        Orlisk::Lib::Util::adviseHugePages(target.getWritePointer(channel),
                                           static_cast<std::size_t>(count) * sizeof(float));
    // Read in parts when someone follows the load: it tells them how far it
    // got and may stop it between two parts.
    constexpr int part_frames = 1 << 20;
    const int step = monitor != nullptr ? part_frames : count;
    bool stopped = false;
    KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        [&] {
            for (int done = 0; done < count; done += step)
            {
                if (monitor != nullptr && monitor->shouldStop())
                {
                    stopped = true;
                    return;
                }
                const int frames = std::min(step, count - done);
                reader->read(target, done, start + done, frames);
                if (monitor != nullptr)
                    monitor->addBytes(static_cast<std::int64_t>(frames) * KvStereoBuffer::ChannelCount
                                      * static_cast<std::int64_t>(sizeof(float)));
            }
        },
        [&target](CatchData& catch_data) {
            target = KvStereoBuffer();
            catch_data.setRethrow();
        },
        defaultFinallyData);
    if (stopped)
    {
        target = KvStereoBuffer();
        return false;
    }
    // The audio is in memory now; the cache is better kept for other files.
    Orlisk::Lib::Util::dropCachedPages(file.getFullPathName().toRawUTF8());
    return true;
}

void KvTrack::releaseAudio()
{
    const std::scoped_lock lock(*m_audio_mutex);
    if (!m_audio_from_master || m_audio_out.load(std::memory_order_acquire))
        return;
    // On several cores first, as for a side's groove.
    for (int channel = 0; channel < m_master_buffer.getNumChannels(); ++channel)
        KV::Threading::KvParallelChunks::release(m_master_buffer.getWritePointer(channel),
                                                 static_cast<std::size_t>(m_master_buffer.getNumSamples()) * sizeof(float));
    m_master_buffer = KvStereoBuffer();
    m_audio_out.store(true, std::memory_order_release);
}

bool KvTrack::loadAudio(KvSideLoadMonitor* monitor) const
{
    if (!m_audio_out.load(std::memory_order_acquire))
        return true;
    // A paint must never wait for the disk: the side comes back on a worker
    // before the views read it, so this is a fault of the caller.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        KV_ASSERT(!"A track's master file is never read on the message thread");
        return false;
    }
    const std::scoped_lock lock(*m_audio_mutex);
    if (!m_audio_out.load(std::memory_order_acquire))
        return true;
    // A master file gone or changed raises its error; the audio stays out.
    KvStereoBuffer audio;
    bool reading = false;
    if (!readStretch(audio, reading, monitor))
        return false;
    m_master_buffer.juce::AudioBuffer<float>::operator=(std::move(audio));
    m_audio_out.store(false, std::memory_order_release);
    return true;
}

std::int64_t KvTrack::getAudioMemorySizeWhenBack() const
{
    if (isAudioInMemory())
        return getSizeInBytes();
    return static_cast<std::int64_t>(std::max(0, getSampleCount())) * KvStereoBuffer::ChannelCount
           * static_cast<std::int64_t>(sizeof(float));
}

KvStereoBuffer& KvTrack::getAudioBufferRef()
{
    static_cast<void>(loadAudio());
    // The caller may change the audio: it no longer is the master file's.
    const std::scoped_lock lock(*m_audio_mutex);
    m_audio_from_master = false;
    return m_master_buffer;
}

const KvStereoBuffer& KvTrack::getAudioBufferRefConst() const
{
    static_cast<void>(loadAudio());
    return m_master_buffer;
}

void KvTrack::deleteMasterFile()
{
    if (getSafeMasterFile() == juce::File())
        return;
    getProjectHandler()->deleteFile(getMasterFileName());
}
} // namespace KV::Data
