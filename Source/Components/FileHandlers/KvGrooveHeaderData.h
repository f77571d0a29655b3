#pragma once

#include <cstdint>

// The four 8-byte fields of a groove file header, at offsets 8 to 39.
struct KvGrooveHeaderData
{
    static constexpr int HeaderBytes = 40;
    // Configuration item 15's default.
    static constexpr unsigned int DefaultVersion = 3;

    std::uint64_t format_flags = 0;
    double sample_rate = 0.0;
    std::int64_t sample_count = 0;
    // The right edge radius of the first payload frame; raw payloads are
    // stored divided by it.
    double scale = 1.0;
};
