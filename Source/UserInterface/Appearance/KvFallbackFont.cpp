/*
 * Finds one installed font through fontconfig and makes a JUCE typeface from its file. isInstalled
 * only does the search, typeface also loads the data, and isLoaded tells whether that data has
 * been read without starting either. The search result and the typeface are each kept in a
 * function static, so a negative result also holds until the process ends.
 */
#include "UserInterface/Appearance/KvFallbackFont.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <memory>

namespace KV::UI::Style
{
namespace
{
// The first face of the collection, the one a typeface made from its data
// holds.
constexpr const char* fallback_family = "Noto Sans CJK JP";
constexpr const char* fallback_pattern = "Noto Sans CJK JP:style=Regular";

using KvFcPattern = std::unique_ptr<FcPattern, decltype(&::FcPatternDestroy)>;

// The font's file, or none when fontconfig's best match is another family.
juce::File fallbackFontFile()
{
    if (::FcInit() != FcTrue)
        return {};
    const KvFcPattern pattern(::FcNameParse(reinterpret_cast<const FcChar8*>(fallback_pattern)), &::FcPatternDestroy);
    if (pattern == nullptr)
        return {};
    ::FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    ::FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const KvFcPattern match(::FcFontMatch(nullptr, pattern.get(), &result), &::FcPatternDestroy);
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    // Fontconfig answers with its nearest font even when the wanted one is absent, so the family
    // name is compared before the file is used. Both strings belong to `match`, and the
    // juce::String made from the path copies it before `match` is destroyed.
    if (match == nullptr || ::FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
        ::FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
        juce::String::fromUTF8(reinterpret_cast<const char*>(family)) != fallback_family)
        return {};
    return juce::File(juce::String::fromUTF8(reinterpret_cast<const char*>(file)));
}

std::atomic<bool> loaded{false};
} // namespace

bool KvFallbackFont::isInstalled()
{
    static const bool installed = fallbackFontFile() != juce::File();
    return installed;
}

bool KvFallbackFont::isLoaded()
{
    return loaded.load();
}

juce::Typeface::Ptr KvFallbackFont::typeface()
{
    static const juce::Typeface::Ptr made = []() -> juce::Typeface::Ptr
    {
        juce::MemoryBlock data;
        const juce::File file = fallbackFontFile();
        if (file == juce::File() || !file.loadFileAsData(data) || data.isEmpty())
            return nullptr;
        loaded = true;
        return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    }();
    return made;
}
} // namespace KV::UI::Style
