/*
 * Free functions that save callers the registry lookup for translations, plus helpers that build
 * and translate keys for enumerators. The service must be registered before translate() or
 * translateAndReplace() is called; translateEnumKey() asks JUCE directly and does not need it.
 */
#include "Components/TextTranslationHandler/KvTextTranslation.h"

namespace KV::Resources
{
TextValue translate(const TextKey& key)
{
    return InterfaceManager().getInterface<KvITextTranslationHandler>()->translate(key);
}

TextValue translateAndReplace(const TextKey& key, std::pair<juce::String, juce::String> variable)
{
    return InterfaceManager().getInterface<KvITextTranslationHandler>()->translateAndReplace(
        key, TextVariablesVector{std::move(variable)}, false);
}

juce::String makeEnumTextKey(std::string_view type_name, std::string_view enumerator_name)
{
    // Keeps what follows the last colon: "A::Color" with "Red" gives "TextIdEnumColorRed". A name
    // without a colon is used whole.
    if (const auto colon = type_name.rfind(':'); colon != std::string_view::npos)
        type_name.remove_prefix(colon + 1);
    return juce::String("TextIdEnum") + juce::String(std::string(type_name)) + juce::String(std::string(enumerator_name));
}

TextValue translateEnumKey(const juce::String& key_text)
{
    // The key doubles as the fallback, so a missing entry shows the key itself instead of an empty
    // text.
    return juce::translate(key_text, key_text);
}
} // namespace KV::Resources
