#include "Components/ProjectData/Tracks/KvTrack.h"

#include <algorithm>
#include <string>

#include "Components/FileHandlers/KvAudioFileReader.h"
#include "Components/FileHandlers/ProjectFiles/KvContentCheckedStream.h"
#include "Components/FileHandlers/ProjectFiles/KvMasterFileCheck.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectFileErrors.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Infrastructure/Threading/KvParallelChunks.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/SystemMemory.h"

namespace KV::Data
{
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

namespace
{
// What the user is told of a master file refused, by what it was read for.
const KV::Resources::TextKey& refusalText(KvMasterFileRead::Purpose purpose)
{
    switch (purpose)
    {
    case KvMasterFileRead::Purpose::Open:
        return KV::Resources::TextIdErrorProjectTrackMasterFileNotOpened;
    case KvMasterFileRead::Purpose::Export:
        return KV::Resources::TextIdErrorProjectTrackMasterFileNotExported;
    case KvMasterFileRead::Purpose::Layout:
        return KV::Resources::TextIdErrorProjectTrackMasterFileNotLaidOut;
    case KvMasterFileRead::Purpose::Show:
        break;
    }
    return KV::Resources::TextIdErrorProjectTrackMasterFileUnreadable;
}
} // namespace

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

void KvTrack::readMasterFile(const KvMasterFileRead* read)
{
    KvStereoBuffer audio;
    bool reading = false;
    try
    {
        readStretch(audio, reading, false, nullptr, read);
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

bool KvTrack::readStretch(KvStereoBuffer& target, bool& reading, bool as_written, KvSideLoadMonitor* monitor,
                          const KvMasterFileRead* read) const
{
    using namespace KV::ErrorHandling;
    const int start = StartSample.get();
    const int count = SampleCount.get();
    // Nothing is read from a name that could point outside the working directory.
    const KvMasterFileCheck::Master master = getProjectHandler()->getMasterFile(getMasterFileName());

    // Audio read back is held against what Kelvane wrote in the pass that
    // reads it. The reader borrows the checked stream, which outlives it.
    std::unique_ptr<KvContentCheckedStream> content;
    std::unique_ptr<KvAudioFileReader> reader;
    // The header is read once the file is known to be there.
    const auto readHeader = [&]
    {
        if (as_written)
        {
            content = std::make_unique<KvContentCheckedStream>(master.file.createInputStream(), *master.content);
            reader = std::make_unique<KvAudioFileReader>(master.file, *content);
        }
        else
            reader = std::make_unique<KvAudioFileReader>(master.file);
        return KvMasterFileCheck::Header{reader->getSampleRate(), reader->getSampleCount()};
    };
    const KvMasterFileCheck::Result checked = KvMasterFileCheck::check(master, as_written, start, count, readHeader);
    if (!checked.accepted())
    {
        refuseMasterFile(checked.reason, read);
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
    if (content != nullptr && !content->matchesToEnd())
    {
        target = KvStereoBuffer();
        refuseMasterFile(KvMasterFileCheck::contentChanged().reason, read);
        return false;
    }
    // The audio is in memory now; the cache is better kept for other files.
    Orlisk::Lib::Util::dropCachedPages(master.file.getFullPathName().toRawUTF8());
    return true;
}

void KvTrack::refuseMasterFile(const std::string& reason, const KvMasterFileRead* read) const
{
    using namespace KV::ErrorHandling;
    const std::string master_name = MasterFile.get();
    if (read != nullptr)
    {
        // The file's own name is internal: the user is told the track and side.
        KV_LOG(Error, ProjectData, "Side " << read->side << ": the master file of track \"" << TrackTitle.get()
                                           << "\" cannot be used: " << reason << ": " << master_name);
        KV::FileHandling::ProjectFileErrors::raise<ErrorCode::Project::TrackMasterFileUnreadable>(
            KV_SOURCE_LOCATION, {}, TrackTitle.get(), read->side.toStdString(), reason, refusalText(read->purpose));
    }
    KvConditionVerifier<ErrorCode::File::Corrupt> verifier(master_name);
    verifier.getErrorData()->setAdditionalText(reason);
    if (!verifier.verify(KV_SOURCE_LOCATION, false))
        verifier.throwError();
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

bool KvTrack::loadAudio(KvSideLoadMonitor* monitor, const KvMasterFileRead* read) const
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
    if (!readStretch(audio, reading, true, monitor, read))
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
