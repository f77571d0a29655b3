/*
 * Passes reads through to the wrapped stream and hashes the bytes on the way, with m_hashed
 * marking how far the hash has got. Seeking hashes nothing; read() first closes a gap before its
 * position, and matchesToEnd() finishes the rest, so it belongs after the last read.
 */
#include "Components/FileHandlers/ProjectFiles/KvContentCheckedStream.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace
{
// The bytes a read passes over are hashed in parts of this size.
constexpr int HashPart = 1 << 20;
} // namespace

KvContentCheckedStream::KvContentCheckedStream(std::unique_ptr<juce::InputStream> source,
                                               const KvFileContentHash::Digest& expected)
    : m_in(std::move(source)), m_expected(expected)
{
}

KvContentCheckedStream::~KvContentCheckedStream() = default;

juce::int64 KvContentCheckedStream::getTotalLength()
{
    return m_in != nullptr ? m_in->getTotalLength() : 0;
}

juce::int64 KvContentCheckedStream::getPosition()
{
    return m_in != nullptr ? m_in->getPosition() : 0;
}

bool KvContentCheckedStream::setPosition(juce::int64 position)
{
    return m_in != nullptr && m_in->setPosition(position);
}

bool KvContentCheckedStream::isExhausted()
{
    return m_in == nullptr || m_in->isExhausted();
}

int KvContentCheckedStream::read(void* target, int bytes)
{
    if (m_in == nullptr)
        return 0;
    const juce::int64 at = m_in->getPosition();
    if (at > m_hashed)
    {
        // Should this stop early, `at` stays beyond m_hashed, and the test after the read keeps
        // the later bytes out of the hash, which needs them in order.
        hashUpTo(at);
        // Hashing the gap moved the stream, so the reader's position is put back.
        if (!m_in->setPosition(at))
            return 0;
    }
    const int got = m_in->read(target, bytes);
    // The part beyond what was hashed before; the start of the read may lie behind it.
    if (got > 0 && at + got > m_hashed && at <= m_hashed)
    {
        // With 100 bytes hashed, a read of 80 at 60 ends at 140: 40 bytes are skipped and 40
        // hashed.
        const auto skip = static_cast<int>(m_hashed - at);
        m_hash.update(static_cast<const char*>(target) + skip, static_cast<std::size_t>(got - skip));
        m_hashed = at + got;
    }
    return got;
}

void KvContentCheckedStream::hashUpTo(juce::int64 end)
{
    if (!m_in->setPosition(m_hashed))
        return;
    if (m_buffer == nullptr)
        m_buffer.malloc(HashPart);
    while (m_hashed < end)
    {
        const int wanted = static_cast<int>(std::min<juce::int64>(HashPart, end - m_hashed));
        const int got = m_in->read(m_buffer.get(), wanted);
        if (got <= 0)
            return;
        m_hash.update(m_buffer.get(), static_cast<std::size_t>(got));
        m_hashed += got;
    }
}

bool KvContentCheckedStream::matchesToEnd()
{
    if (m_in == nullptr)
        return false;
    // The limit lies beyond any file, so hashing runs until a read returns nothing.
    hashUpTo(std::numeric_limits<juce::int64>::max());
    return m_hash.digest() == m_expected;
}
