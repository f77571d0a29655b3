/*
 * Feeds a file's bytes into one XXH3 stream while counting them, so a digest can be taken at any
 * point and does not depend on how the bytes were split into blocks.
 */
#include "Components/FileHandlers/ProjectFiles/KvFileContentHash.h"

#include <new>

#include <xxhash.h>

struct KvFileContentHash::State
{
    XXH3_state_t* xxh = XXH3_createState();
    ~State() { XXH3_freeState(xxh); }
};

KvFileContentHash::KvFileContentHash() : m_state(std::make_unique<State>())
{
    // xxHash answers a failed allocation with null.
    if (m_state->xxh == nullptr)
        throw std::bad_alloc();
    XXH3_64bits_reset(m_state->xxh);
}

KvFileContentHash::~KvFileContentHash() = default;

void KvFileContentHash::update(const void* data, std::size_t bytes)
{
    XXH3_64bits_update(m_state->xxh, data, bytes);
    m_size += static_cast<std::int64_t>(bytes);
}

KvFileContentHash::Digest KvFileContentHash::digest() const
{
    return {m_size, XXH3_64bits_digest(m_state->xxh)};
}
