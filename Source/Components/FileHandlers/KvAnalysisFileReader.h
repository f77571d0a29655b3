#pragma once

#include "SignalProcessing/Analysis/KvAnalysisBlock.h"

#include <JuceHeader.h>

#include <memory>
#include <string>

// Reads an analysis cache file ("!BLK") back into an analysis buffer. The
// record count is checked against the bytes really there; the buffer is
// replaced only when the whole file has been read.
class KvAnalysisFileReader
{
public:
    explicit KvAnalysisFileReader(const juce::File& file);
    ~KvAnalysisFileReader();

    KvAnalysisFileReader(const KvAnalysisFileReader&) = delete;
    KvAnalysisFileReader& operator=(const KvAnalysisFileReader&) = delete;

    void read(KV::Data::KvAnalysisBuffer& buffer);

private:
    std::string m_filename;
    std::unique_ptr<juce::FileInputStream> m_stream;
};
