#pragma once

#include <JuceHeader.h>

#include <cstddef>
#include <string_view>

namespace KV::Util
{
// Bytes from outside (files, arguments, the environment, the network) that
// should be UTF-8, as text. JUCE's own conversions are not safe for bytes
// that are not valid UTF-8: from a start alone it copies the bytes into a
// buffer measured by decoded characters, which an overlong sequence overruns,
// and lead bytes 0xF8–0xFF become characters beyond Unicode whose own
// encoding later reads past the end of the text; an overlong form (a zero
// written as C0 80) is kept as bytes that later JUCE calls measure and copy
// differently. Valid UTF-8 in the strict sense is taken as it is; anything
// else is taken as Latin-1, one character per byte; both up to the first
// zero byte.
class KvUtf8Text
{
public:
    static juce::String toText(std::string_view bytes);
    // Whether every byte belongs to well-formed UTF-8 in the strict sense,
    // with no zero byte: the check to make before JUCE sees bytes that must be text.
    static bool isValid(std::string_view bytes);
};
} // namespace KV::Util
