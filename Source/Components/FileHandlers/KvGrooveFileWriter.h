#pragma once

#include "Components/FileHandlers/KvGrooveDataFormatFlags.h"
#include "Components/FileHandlers/KvGrooveHeaderData.h"

#include <JuceHeader.h>

#include <memory>
#include <string>

class KvSafeFileWriter;

namespace KV::Data
{
class KvGrooveBuffer;
class KvLegacyGrooveBuffer;
class KvEquidistantGrooveBuffer;
} // namespace KV::Data

// Writes the groove file ("!GRV") of one record side: a 40-byte header and the
// groove's edge radii, per groove sample or at equal steps along the groove,
// raw or as a lossless stream. The file appears under its name only when all
// of it was written: the bytes go to a temporary file that is checked and
// renamed over the target; any failure raises the file-write error and leaves
// an earlier file as it was.
class KvGrooveFileWriter
{
public:
    explicit KvGrooveFileWriter(const juce::File& file);
    ~KvGrooveFileWriter();

    KvGrooveFileWriter(const KvGrooveFileWriter&) = delete;
    KvGrooveFileWriter& operator=(const KvGrooveFileWriter&) = delete;

    // The whole file. Accepts GrooveLegacy with PayloadRaw or
    // PayloadCompressionLAF, and GrooveEquidistant with PayloadRaw; any other
    // word raises File::FormatNotSupported and writes nothing.
    void write(const KV::Data::KvGrooveBuffer& groove, const KvGrooveDataFormatFlags flags);

    // Starts the file anew with the 40 header bytes.
    void writeHeader(const KvGrooveHeaderData& header);
    void writeRaw(const KV::Data::KvLegacyGrooveBuffer& legacy, const KvGrooveHeaderData& header);
    void writeRawEquidistant(const KV::Data::KvEquidistantGrooveBuffer& equidistant, const KvGrooveHeaderData& header);
    void writeCompressed(const KV::Data::KvLegacyGrooveBuffer& legacy, const KvGrooveHeaderData& header);

private:
    juce::OutputStream& stream();
    void writeRawFrames(const juce::AudioBuffer<double>& frames, const KvGrooveHeaderData& header);
    [[noreturn]] void raiseFormatNotSupported() const;

    juce::File m_file;
    std::string m_filename;
    std::unique_ptr<KvSafeFileWriter> m_output;
};
