#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The size and a 64-bit hash (XXH3) of a file's bytes, taken as they are
// written or read in one pass: a master file packed into a bundle must be
// the very file Kelvane wrote into the working directory.
class KvFileContentHash
{
public:
    struct Digest
    {
        std::int64_t size = 0;
        std::uint64_t hash = 0;
        bool operator==(const Digest&) const = default;
    };

    KvFileContentHash();
    ~KvFileContentHash();
    KvFileContentHash(const KvFileContentHash&) = delete;
    KvFileContentHash& operator=(const KvFileContentHash&) = delete;

    void update(const void* data, std::size_t bytes);
    // The bytes so far; more may follow.
    Digest digest() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::int64_t m_size = 0;
};
