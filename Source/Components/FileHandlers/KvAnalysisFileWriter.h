#pragma once

#include "SignalProcessing/Analysis/KvAnalysisBlock.h"

#include <JuceHeader.h>

#include <memory>
#include <string>

class KvSafeFileWriter;

// Writes the analysis records of one side to an analysis cache file ("!BLK"):
// magic, version (configuration item 14), the caller's value, the record count
// and the 44-byte records. The file takes its name only when all of it was
// written; a failed write raises the file-write error.
class KvAnalysisFileWriter
{
public:
    static constexpr int HeaderBytes = 24;
    static constexpr int RecordBytes = 44;
    // Configuration item 14's default.
    static constexpr unsigned int DefaultVersion = 1;

    explicit KvAnalysisFileWriter(const juce::File& file);
    ~KvAnalysisFileWriter();

    KvAnalysisFileWriter(const KvAnalysisFileWriter&) = delete;
    KvAnalysisFileWriter& operator=(const KvAnalysisFileWriter&) = delete;

    void write(const KV::Data::KvAnalysisBuffer& buffer, double value);

private:
    juce::File m_file;
    std::string m_filename;
    std::unique_ptr<KvSafeFileWriter> m_output;
};
