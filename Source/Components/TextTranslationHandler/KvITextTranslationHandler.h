#pragma once

#include "Components/TextTranslationHandler/KvTextTranslationTypes.h"
#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::Resources
{
// The text-translation service: the text of a key in the table in effect,
// optionally with its "${name}" variables filled in. Found through the
// interface registry.
class KvITextTranslationHandler : public Interfaceable, public InterfaceClass<KvITextTranslationHandler>
{
public:
    ~KvITextTranslationHandler() override = default;

    // The text of a key; the empty text when the key has none (logged).
    virtual TextValue translate(const TextKey& key) const = 0;

    // The text of a key with its variables filled in. With strict, a variable
    // pair that fills nothing or has an empty value empties the result.
    virtual TextValue translateAndReplace(const TextKey& key, TextVariablesVector variables, bool strict) = 0;

    // The result of every failed translation: the empty text.
    static inline const TextValue ERROR_TranslationFailed{};
};
} // namespace KV::Resources
