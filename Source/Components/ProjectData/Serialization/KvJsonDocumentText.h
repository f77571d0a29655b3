#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KV::Data
{
// The text of a JSON document, and the checks every reader makes before a
// parser sees it. Documents are small: a member far larger is no document of
// ours and is refused before it is read. Both parsers (the archive's and
// JUCE's) descend one call per level of nesting, so nesting is refused far
// above what any document holds, before parsing.
class KvJsonDocumentText
{
public:
    static constexpr std::int64_t MaximumSize = std::int64_t{16} << 20;
    static constexpr int MaximumDepth = 64;

    // Reads the whole file (UTF-8 path) into `text`. Answers why it was
    // refused: it cannot be opened or read in full, is larger than
    // MaximumSize, or holds a zero byte (which would end the text early for
    // some readers and not for others). Empty on success.
    static std::string read(const std::string& path, std::string& text);

    // Why the text must not be parsed: objects and arrays nested deeper than
    // MaximumDepth. Brackets inside strings do not count; `quotes` are the
    // characters that open a string (JUCE's parser takes single quotes too).
    // Empty when the nesting is within the limit.
    static std::string checkNesting(std::string_view text, std::string_view quotes = "\"");
};
} // namespace KV::Data
