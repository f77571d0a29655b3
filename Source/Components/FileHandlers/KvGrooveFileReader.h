#pragma once

#include "Components/FileHandlers/KvGrooveHeaderData.h"

#include <JuceHeader.h>

#include <memory>
#include <string>

namespace KV::Data
{
class KvLegacyGrooveBuffer;
}

// Reads a groove file with edge radii per groove sample (GrooveLegacy, raw or
// lossless) back into a two-channel buffer. Every count read from the file is
// checked against the bytes really there before anything is allocated or
// copied; a file that does not hold what its header announces is corrupt.
class KvGrooveFileReader
{
public:
    explicit KvGrooveFileReader(const juce::File& file);
    ~KvGrooveFileReader();

    KvGrooveFileReader(const KvGrooveFileReader&) = delete;
    KvGrooveFileReader& operator=(const KvGrooveFileReader&) = delete;

    // The whole file into `buffer`, which is replaced only when the file holds
    // a readable kind and coding.
    void read(KV::Data::KvLegacyGrooveBuffer& buffer);

    // Checks magic and version and returns the header fields.
    KvGrooveHeaderData readHeader();
    void readPayloadRaw(const KvGrooveHeaderData& header, KV::Data::KvLegacyGrooveBuffer& buffer);
    void readPayloadCompressionLAF(const KvGrooveHeaderData& header, KV::Data::KvLegacyGrooveBuffer& buffer);

private:
    std::int64_t remainingBytes() const;

    std::string m_filename;
    std::unique_ptr<juce::FileInputStream> m_stream;
};
