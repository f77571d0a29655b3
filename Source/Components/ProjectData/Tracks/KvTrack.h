#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <string>

#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Components/ProjectData/Tracks/KvStereoBuffer.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"

namespace KV::ProjectHandling
{
class KvIProjectHandler;
}

namespace KV::Data
{
// One track of a record side: a stretch of a master audio file in the
// project's working directory, the audio read from it and the track's own
// effects. A track opens no item group of its own: its values belong to the
// record being built around it.
class KvTrack
{
public:
    KvTrack();
    KvTrack(const juce::String& master_file, const juce::String& title, int start_sample, int sample_count);

    // A copy shares the effect records with the source.
    KvTrack(const KvTrack& other) = default;
    // Copies the audio (the buffer has no move) and moves the effects.
    KvTrack(KvTrack&& other);
    // Values go through their setters and are reported.
    KvTrack& operator=(const KvTrack& other);
    KvTrack& operator=(KvTrack&& other);
    ~KvTrack() = default;

    juce::String getTrackTitle() const;
    void setTrackTitle(const juce::String& title);
    juce::String getMasterFileName() const;
    int getStartSample() const;
    int getSampleCount() const;
    // Only while no audio is loaded.
    void setSampleCount(int count);

    // Reads the track's stretch of its master file into the audio buffer.
    // Raises File::Corrupt (51), naming the master file, when the name is not
    // a plain file name of the working directory, when the file cannot be
    // read, or when the stretch is empty, negative or not inside the file;
    // the track's values then stay as they were and the buffer is untouched.
    // A failure while reading leaves the values and an empty buffer, and
    // passes on as KvRethrowException.
    void readMasterFile();
    // Deletes the master file from the working directory, unless its name is
    // not a plain file name there. Whether another track still uses the file
    // is for the caller to know.
    void deleteMasterFile();

    KvStereoBuffer& getAudioBufferRef() noexcept { return m_master_buffer; }
    const KvStereoBuffer& getAudioBufferRefConst() const noexcept { return m_master_buffer; }
    KvAudioEffectsContainer& getEffectsContainerRef() noexcept { return m_effects; }
    const KvAudioEffectsContainer& getEffectsContainerRefConst() const noexcept { return m_effects; }
    void setEffectsContainer(const KvAudioEffectsContainer& effects);

    std::int64_t getSizeInBytes() const noexcept { return m_master_buffer.getSizeInBytes(); }

    int getOrderKey() const noexcept { return m_order_key; }
    void setOrderKey(int key) noexcept { m_order_key = key; }
    const juce::Uuid& getUuid() const noexcept { return m_uuid; }

    // A name that can only mean a file directly inside one folder: not empty,
    // no path separator, not "." or "..", no control character.
    static bool isPlainFileName(const juce::String& name);

private:
    // Values go through their setters; the audio is copied.
    void assignAllButEffects(const KvTrack& other);
    KV::ProjectHandling::KvIProjectHandler* getProjectHandler();
    // The master file when its name is safe and it is no link; else a
    // default (non-existent) file.
    juce::File getSafeMasterFile();

    int m_order_key = 0;
    juce::Uuid m_uuid;
    KV::ProjectHandling::KvIProjectHandler* m_project_handler = nullptr;

public:
    KvProjectDataType<std::string> TrackTitle;
    KvProjectDataType<std::string> MasterFile;
    KvProjectDataType<int> StartSample;
    KvProjectDataType<int> SampleCount;

private:
    KvStereoBuffer m_master_buffer;
    KvAudioEffectsContainer m_effects;
};
} // namespace KV::Data
