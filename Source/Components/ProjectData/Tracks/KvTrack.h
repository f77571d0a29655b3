#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Components/ProjectData/Sides/KvSideLoadMonitor.h"
#include "Components/ProjectData/Tracks/KvMasterFileRead.h"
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
//
// Audio read from the master file may leave memory while its side is not in
// use (releaseAudio, under the project-data write lock): the accessors read
// it again from the file. That happens under the read lock too, so the first
// reader reads and the others wait for it on the track's own mutex.
class KvTrack
{
public:
    KvTrack();
    KvTrack(const juce::String& master_file, const juce::String& title, int start_sample, int sample_count);

    // A copy shares the effect records with the source; a copy of a track
    // whose audio is out is out too (the master file is read when needed).
    KvTrack(const KvTrack& other);
    // Takes the audio and the effects: the source is left without either.
    // Never throws, so that a side's track list moves its tracks instead of
    // copying their audio when it grows, and when tracks are inserted,
    // removed or reordered.
    KvTrack(KvTrack&& other) noexcept;
    // Values go through their setters and are reported.
    KvTrack& operator=(const KvTrack& other);
    KvTrack& operator=(KvTrack&& other) noexcept;
    ~KvTrack() = default;

    juce::String getTrackTitle() const;
    void setTrackTitle(const juce::String& title);
    juce::String getMasterFileName() const;
    int getStartSample() const;
    int getSampleCount() const;
    // Only while no audio is loaded (in memory or out).
    void setSampleCount(int count);

    // Reads the track's stretch of its master file into the audio buffer.
    // A master file the checks refuse (KvMasterFileCheck: not there, no audio
    // it can read, too few frames for the stretch) raises
    // Project::TrackMasterFileUnreadable naming the track, the side and why,
    // given what it is read for; otherwise File::Corrupt (51) naming the
    // master file. The track's values then stay as they were and the buffer
    // is untouched. A failure while reading leaves the values and an empty
    // buffer, and passes on as KvRethrowException.
    void readMasterFile(const KvMasterFileRead* read = nullptr);
    // Frees the audio when it is the master file's stretch as read, so that
    // it can be read again; audio written through getAudioBufferRef stays.
    void releaseAudio();
    bool isAudioInMemory() const noexcept { return !m_audio_out.load(std::memory_order_acquire); }
    // Reads audio that left memory back from the master file, telling the
    // monitor (if any) of the bytes read; false when it asked to stop (the
    // audio then stays out) and on the message thread, which never reads.
    // The master file must still be what Kelvane wrote: besides the checks
    // of readMasterFile, its size, and its bytes as they are read. A refusal
    // raises as readMasterFile's does, and the audio stays out.
    bool loadAudio(KvSideLoadMonitor* monitor = nullptr, const KvMasterFileRead* read = nullptr) const;
    // Bytes of the audio once back in memory, known while it is out too.
    std::int64_t getAudioMemorySizeWhenBack() const;
    // Deletes the master file from the working directory, unless its name is
    // not a plain file name there. Whether another track still uses the file
    // is for the caller to know.
    void deleteMasterFile();

    // The only way to the audio: audio that left memory is read back from the
    // master file first (loadAudio), raising when that fails; it then stays
    // out, never silent. The non-const one is for writing: that audio no
    // longer leaves memory.
    KvStereoBuffer& getAudioBufferRef();
    const KvStereoBuffer& getAudioBufferRefConst() const;
    KvAudioEffectsContainer& getEffectsContainerRef() noexcept { return m_effects; }
    const KvAudioEffectsContainer& getEffectsContainerRefConst() const noexcept { return m_effects; }
    void setEffectsContainer(const KvAudioEffectsContainer& effects);

    // Bytes of audio in memory now (0 while out).
    std::int64_t getSizeInBytes() const noexcept { return isAudioInMemory() ? m_master_buffer.getSizeInBytes() : 0; }

    int getOrderKey() const noexcept { return m_order_key; }
    void setOrderKey(int key) noexcept { m_order_key = key; }
    const juce::Uuid& getUuid() const noexcept { return m_uuid; }

    // A name that can only mean a file directly inside one folder: not empty,
    // no path separator, not "." or "..", no control character.
    static bool isPlainFileName(const juce::String& name);

private:
    // Values go through their setters.
    void assignValues(const KvTrack& other);
    KV::ProjectHandling::KvIProjectHandler* getProjectHandler() const;
    // The master file when its name is safe and it is no link; else a
    // default (non-existent) file.
    juce::File getSafeMasterFile() const;
    // The track's stretch of its master file into `target`, which is sized
    // for it; raises before touching it when the master checks refuse the
    // file (`as_written`: it must still be what Kelvane wrote, its bytes
    // checked as they are read, which raises after the read).
    // `reading` turns true once the checks passed and the read begins. With a
    // monitor the stretch is read in parts; false when it asked to stop.
    bool readStretch(KvStereoBuffer& target, bool& reading, bool as_written, KvSideLoadMonitor* monitor,
                     const KvMasterFileRead* read) const;
    // Raises the refusal of the master file: named by track and side when
    // the purpose of the read is known, else File::Corrupt naming the file.
    void refuseMasterFile(const std::string& reason, const KvMasterFileRead* read) const;
    // Under the source's audio mutex.
    void copyAudioFrom(const KvTrack& other);
    void moveAudioFrom(KvTrack& other);

    int m_order_key = 0;
    juce::Uuid m_uuid;
    mutable KV::ProjectHandling::KvIProjectHandler* m_project_handler = nullptr;

public:
    KvProjectDataType<std::string> TrackTitle;
    KvProjectDataType<std::string> MasterFile;
    KvProjectDataType<int> StartSample;
    KvProjectDataType<int> SampleCount;

private:
    mutable KvStereoBuffer m_master_buffer;
    KvAudioEffectsContainer m_effects;
    mutable std::unique_ptr<std::mutex> m_audio_mutex = std::make_unique<std::mutex>();
    mutable std::atomic<bool> m_audio_out{false};
    // The audio in memory is exactly the master file's stretch.
    bool m_audio_from_master = false;
};
} // namespace KV::Data
