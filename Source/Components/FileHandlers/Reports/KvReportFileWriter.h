#pragma once

#include <JuceHeader.h>

#include <functional>

namespace KV::FileHandling
{
// Writes one report file whole or not at all. The text is built while read
// access to the project data is held, so every section of a report shows one
// state of the project; the lock is only tried, never waited for. Then the
// text goes to the file as UTF-8 without byte-order mark through the safe
// file writer (temporary file, check, rename), replacing a file that exists.
//
// Failures raise their error and write nothing:
// - File::Open (53) naming the file when its folder does not exist or the
//   name is a folder;
// - File::Write (54) naming the file when the project data is being written
//   by another thread (the report would lack sections) or the file cannot be
//   written completely.
class KvReportFileWriter
{
public:
    using TextBuilder = std::function<juce::String()>;

    static void write(const juce::File& file, const TextBuilder& build_text);
};
} // namespace KV::FileHandling
