#pragma once

#include <string>
#include <utility>

#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Utilities/KvEnumNames.h"

namespace KV::Resources
{
// The shortcuts the user interface uses. Each asks the interface registry for
// the translation service and throws the registry's "Interface not found"
// exception while none is registered.
TextValue translate(const TextKey& key);
TextValue translateAndReplace(const TextKey& key, std::pair<juce::String, juce::String> variable);

// The key text "TextIdEnum" + type name (without namespaces) + enumerator name.
juce::String makeEnumTextKey(std::string_view type_name, std::string_view enumerator_name);
// The text of that key in the table in effect, or the key text itself.
TextValue translateEnumKey(const juce::String& key_text);

// The display text of an enumeration value; a value without a table entry
// (or outside the enumeration) shows as its key text, never as the empty text.
template <class E>
TextValue translateEnum(E value)
{
    InterfaceManager().getInterface<KvITextTranslationHandler>();
    return translateEnumKey(makeEnumTextKey(KV::Enum::typeName<E>(), KV::Enum::name(value)));
}
} // namespace KV::Resources
