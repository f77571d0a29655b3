#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Zip archives written byte by byte, for the tests and the fuzz seeds.
namespace KV::Test
{
// One entry of a zip archive written byte by byte from the format's layout
// (local header, data, central entry, end record), independent of the code
// under test. `declared_size` lets an entry claim more data than it holds;
// `shares_data_of` makes its directory entry point at an earlier entry's
// local header and data instead of its own (as a zip bomb does), with that
// entry's sizes (its own data and size are not used); a
// `deflated` entry is stored compressed (zlib's raw deflate), and then
// `declared_size` claims its uncompressed size only.
struct KvZipFixtureEntry
{
    KvZipFixtureEntry(std::string entry_name, std::string entry_data, std::uint32_t mode = 0100644,
                      std::optional<std::uint32_t> size = std::nullopt,
                      std::optional<std::size_t> shared = std::nullopt, bool compressed = false)
        : name(std::move(entry_name)), data(std::move(entry_data)), unix_mode(mode), declared_size(size),
          shares_data_of(shared), deflated(compressed)
    {
    }

    std::string name;
    std::string data;
    std::uint32_t unix_mode;
    std::optional<std::uint32_t> declared_size;
    std::optional<std::size_t> shares_data_of;
    bool deflated;
};

inline std::string zipDeflate(const std::string& data)
{
    juce::MemoryOutputStream out;
    {
        // Negative window bits: raw deflate without zlib's header, as zip stores it.
        juce::GZIPCompressorOutputStream deflater(out, 9, -15);
        deflater.write(data.data(), data.size());
    }
    if (out.getDataSize() == 0)
        return {};
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

inline std::uint32_t zipCrc32(const std::string& data)
{
    std::uint32_t crc = 0xffffffffu;
    for (const unsigned char byte : data)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string writeZipFixture(const std::vector<KvZipFixtureEntry>& entries)
{
    std::string out;
    const auto u16 = [&out](std::uint32_t value)
    {
        out.push_back(static_cast<char>(value & 0xff));
        out.push_back(static_cast<char>((value >> 8) & 0xff));
    };
    const auto u32 = [&u16](std::uint32_t value)
    {
        u16(value & 0xffff);
        u16(value >> 16);
    };
    std::vector<std::uint32_t> offsets;
    std::vector<std::string> stored;
    std::vector<std::uint32_t> crcs;
    for (const auto& entry : entries)
    {
        const bool own = !entry.shares_data_of;
        stored.push_back(own && entry.deflated ? zipDeflate(entry.data) : own ? entry.data : std::string());
        crcs.push_back(own ? zipCrc32(entry.data) : crcs.at(*entry.shares_data_of));
    }
    // Method, stored size, uncompressed size and checksum of each entry.
    const auto sizes = [&](std::size_t index)
    {
        index = entries[index].shares_data_of.value_or(index);
        const auto& entry = entries[index];
        const std::uint32_t uncompressed = entry.declared_size.value_or(static_cast<std::uint32_t>(entry.data.size()));
        return std::make_tuple(entry.deflated ? 8u : 0u,
                               entry.deflated ? static_cast<std::uint32_t>(stored[index].size()) : uncompressed,
                               uncompressed, crcs[index]);
    };
    for (std::size_t index = 0; index < entries.size(); ++index)
    {
        const auto& entry = entries[index];
        if (entry.shares_data_of)
        {
            offsets.push_back(offsets.at(*entry.shares_data_of));
            continue;
        }
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        const auto [method, stored_size, size, crc] = sizes(index);
        u32(0x04034b50);
        u16(10), u16(0), u16(method), u16(0), u16(0x21);
        u32(crc), u32(stored_size), u32(size);
        u16(static_cast<std::uint32_t>(entry.name.size())), u16(0);
        out += entry.name;
        out += stored[index];
    }
    const auto directory_start = static_cast<std::uint32_t>(out.size());
    for (std::size_t index = 0; index < entries.size(); ++index)
    {
        const auto& entry = entries[index];
        const auto [method, stored_size, size, crc] = sizes(index);
        u32(0x02014b50);
        u16(0x0314), u16(10), u16(0), u16(method), u16(0), u16(0x21);
        u32(crc), u32(stored_size), u32(size);
        u16(static_cast<std::uint32_t>(entry.name.size())), u16(0), u16(0), u16(0), u16(0);
        u32(entry.unix_mode << 16);
        u32(offsets[index]);
        out += entry.name;
    }
    const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory_start;
    u32(0x06054b50);
    u16(0), u16(0), u16(static_cast<std::uint32_t>(entries.size())), u16(static_cast<std::uint32_t>(entries.size()));
    u32(directory_size), u32(directory_start), u16(0);
    return out;
}
} // namespace KV::Test
