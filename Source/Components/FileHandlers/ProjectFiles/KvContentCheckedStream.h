#pragma once

#include <JuceHeader.h>

#include <memory>

#include "Components/FileHandlers/ProjectFiles/KvFileContentHash.h"

// A file's bytes as one reader takes them, in any order, each hashed once in
// file order: a read that begins beyond the bytes hashed so far first hashes
// the ones before it, a read of bytes already hashed hashes nothing again.
// Once the reader is done, matchesToEnd() hashes what no read reached and
// holds the whole against the content Kelvane wrote: a file is checked in
// the pass that reads it, each byte taken from it once besides what the
// reader itself reads again.
class KvContentCheckedStream : public juce::InputStream
{
public:
    // `source` (the file's stream; none when it could not be opened) from its start.
    KvContentCheckedStream(std::unique_ptr<juce::InputStream> source, const KvFileContentHash::Digest& expected);
    ~KvContentCheckedStream() override;

    KvContentCheckedStream(const KvContentCheckedStream&) = delete;
    KvContentCheckedStream& operator=(const KvContentCheckedStream&) = delete;

    bool openedOk() const { return m_in != nullptr; }

    juce::int64 getTotalLength() override;
    juce::int64 getPosition() override;
    bool setPosition(juce::int64 position) override;
    bool isExhausted() override;
    int read(void* target, int bytes) override;

    // Hashes the file from the last byte hashed to its end; true when the
    // whole of it is the content expected (a read that failed leaves bytes
    // out, which the size tells).
    bool matchesToEnd();

private:
    // Reads and hashes the bytes from the last one hashed up to `end` (or
    // the end of the file, when that comes first).
    void hashUpTo(juce::int64 end);

    std::unique_ptr<juce::InputStream> m_in;
    KvFileContentHash m_hash;
    const KvFileContentHash::Digest m_expected;
    // Bytes [0, m_hashed) went into the hash.
    juce::int64 m_hashed = 0;
    juce::HeapBlock<char> m_buffer;
};
