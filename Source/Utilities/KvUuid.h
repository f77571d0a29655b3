#pragma once

#include <JuceHeader.h>

#include <ostream>
#include <string>

namespace KV::Util
{
// 128-bit identifier of projects, presets, tracks and jobs. A default-made id
// is a new random (version 4) one; the null id is made explicitly.
class KvUuid : public juce::Uuid
{
public:
    KvUuid() = default;
    // Reads the hexadecimal digits of the text (other characters are skipped)
    // into the first 16 bytes; missing digits leave bytes zero.
    explicit KvUuid(const juce::String& text);
    explicit KvUuid(const juce::Uuid& other) : juce::Uuid(other) {}

    static KvUuid null();

    juce::String toString() const;
    std::string toStdString() const;

    // First and last `count` digits of the text form joined by "...".
    std::string getAbbreviatedString(unsigned short count) const;
};

// JSON form: the 32-digit text as a plain string member.
template <class Archive>
std::string save_minimal(const Archive&, const KvUuid& id)
{
    return id.toStdString();
}

template <class Archive>
void load_minimal(const Archive&, KvUuid& id, const std::string& text)
{
    id = KvUuid(juce::String(text));
}
} // namespace KV::Util

namespace KV::Util
{
// In log texts an id shows as its short form with 4 digits on each side.
inline std::ostream& operator<<(std::ostream& stream, const KvUuid& id)
{
    return stream << id.getAbbreviatedString(4);
}
} // namespace KV::Util
