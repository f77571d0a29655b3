#pragma once

#include <JuceHeader.h>

#include <memory>
#include <string>

#include "Components/ProjectData/Tracks/KvStereoBuffer.h"

// Opens one audio file and copies stretches of it into a stereo buffer. The
// format is recognised by the file's content, not its name (master files
// have no extension): WAV and broadcast WAV, AIFF, FLAC and Ogg Vorbis through
// JUCE, MP3 and CAF through FFmpeg. A file that cannot be opened leaves the
// reader empty; read() then raises the error. So does a file with more cue
// markers of one kind than a side holds tracks (see getCueEntryCount()).
class KvAudioFileReader
{
public:
    // The file chooser's pattern list and the drag test's extension list.
    static inline const juce::String SupportedFileFormats{"*.wav;*.bwf;*.caf;*.aif;*.aiff;*.flac;*.mp3"};
    static inline const juce::String SupportedFileExtensions{"wav;bwf;caf;aiff;aif;flac;mp3"};

    // Frames a file may hold: 2^31 - 1.
    static constexpr juce::int64 max_sample_count = 2147483647;
    // Frames a byte of a file can code at most: a FLAC frame of 65535
    // constant samples takes at least 12 bytes, an Ogg page of 255 Vorbis
    // packets of 4096 frames at least 537 bytes. A stated length beyond this
    // many frames per byte of the file is refused without decoding it.
    static constexpr juce::int64 max_frames_per_byte = 8192;

    explicit KvAudioFileReader(const juce::File& file);
    // The same, with the file's bytes taken through `source`, which the
    // caller keeps until the reader is gone.
    KvAudioFileReader(const juce::File& file, juce::InputStream& source);
    ~KvAudioFileReader();

    KvAudioFileReader(const KvAudioFileReader&) = delete;
    KvAudioFileReader& operator=(const KvAudioFileReader&) = delete;

    // -1.0 when the file could not be opened.
    double getSampleRate() const;
    // The length in frames; 0 when it is 2^31 or more or the file could not be
    // opened. For a FLAC or Ogg Vorbis file whose stream header states more
    // frames than the file holds, the frames it holds (read() refuses it).
    int getSampleCount() const;
    // The length in frames the file's header states; more than
    // getSampleCount() for a file cut off after it was written.
    juce::int64 getStatedSampleCount() const { return m_header_length; }
    // The most cue entries of one kind (cue points, labels, notes, regions;
    // AIFF markers) the file states, counted before any is parsed. A file
    // with more than KvSide::max_track_count is not opened.
    juce::int64 getCueEntryCount() const { return m_cue_entries; }
    juce::StringPairArray getMetadata() const;
    // The name of the format that opened the file; empty when none did.
    juce::String getFormatName() const;

    // Copies num_samples frames from frame file_start_sample of the file into
    // the buffer from frame dest_start_sample (num_samples <= 0: the whole
    // file). A mono file fills both channels. The buffer grows to two channels
    // of dest_start_sample + num_samples frames when it is shorter. Raises
    // File::InvalidFormat (no reader), File::AudioFormatUnknown (too long),
    // File::AudioTooManyChannels (more than 2) or File::Corrupt (the stretch
    // is not inside the file, or a negative position, or the file holds fewer
    // frames than its stream header states), each before the buffer is touched.
    void read(KV::Data::KvStereoBuffer& buffer, int dest_start_sample, int file_start_sample, int num_samples);

private:
    void open(const juce::File& file, std::unique_ptr<juce::InputStream> stream);
    static bool hasPlausibleFormat(const juce::AudioFormatReader& reader);
    void limitToDataPresent(juce::int64 file_size, juce::int64 data_start);
    void checkStatedLength(const juce::File& file);

    juce::AudioFormatManager m_format_manager;
    std::unique_ptr<juce::AudioFormatReader> m_reader;
    int m_status = -1;
    std::string m_file_name;
    juce::int64 m_cue_entries = 0;
    // The length a FLAC or Ogg Vorbis stream header states; 0 for other files.
    juce::int64 m_stated_length = 0;
    // The length any format's header states, before it is limited to the data present.
    juce::int64 m_header_length = 0;
};
