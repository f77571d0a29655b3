/*
 * Screens a document before parsing: one step loads the whole file, the other walks the text once
 * with a counter instead of recursion, so deep nesting costs no stack. Refusals are returned as
 * sentences, and a refused read leaves the caller's text empty.
 */
#include "Components/ProjectData/Serialization/KvJsonDocumentText.h"

#include <fstream>

namespace KV::Data
{
std::string KvJsonDocumentText::read(const std::string& path, std::string& text)
{
    text.clear();
    // Opened at the end, so tellg gives the size in bytes, or -1 on failure.
    std::ifstream stream(path, std::ios::binary | std::ios::ate);
    if (!stream.is_open())
        return "The document cannot be opened.";
    const std::streamoff size = stream.tellg();
    if (size < 0 || !stream.seekg(0))
        return "The document cannot be read.";
    // Tested before the resize, so an oversized file costs no memory.
    if (size > MaximumSize)
        return "The document is " + std::to_string(size) + " bytes; a document is read only up to " +
               std::to_string(MaximumSize) + " bytes.";
    text.resize(static_cast<std::size_t>(size));
    if (!stream.read(text.data(), size) || stream.gcount() != size)
    {
        text.clear();
        return "The document cannot be read in full.";
    }
    if (const auto zero = text.find('\0'); zero != std::string::npos)
    {
        text.clear();
        return "The document holds a zero byte at offset " + std::to_string(zero) + ".";
    }
    return {};
}

std::string KvJsonDocumentText::checkNesting(std::string_view text, std::string_view quotes)
{
    // Stray closers never take this below zero; mismatched brackets are left to the parser.
    int depth = 0;
    char quote = 0;
    for (std::size_t index = 0; index < text.size(); ++index)
    {
        const char character = text[index];
        if (quote != 0)
        {
            // Skips the escaped character, so an escaped quote does not end the string.
            if (character == '\\')
                ++index;
            else if (character == quote)
                quote = 0;
            continue;
        }
        if (quotes.find(character) != std::string_view::npos)
            quote = character;
        else if (character == '{' || character == '[')
        {
            // The 64th open level passes, the 65th is refused.
            if (++depth > MaximumDepth)
                return "The document nests objects and arrays deeper than " + std::to_string(MaximumDepth) +
                       " levels (offset " + std::to_string(index) + ").";
        }
        else if ((character == '}' || character == ']') && depth > 0)
            --depth;
    }
    return {};
}
} // namespace KV::Data
