#pragma once

#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"

namespace KV::Resources
{
// Looks keys up in the framework's current translation table (installed by
// the component) and fills in variables. Holds no state of its own, so it
// may be used from any thread.
class KvTextTranslationHandler : public KvITextTranslationHandler
{
public:
    KvTextTranslationHandler() = default;
    ~KvTextTranslationHandler() override = default;

    // "TextIdEmpty" gives the empty text without a lookup; everything else is looked up.
    TextValue translate(const TextKey& key) const override;
    TextValue translateAndReplace(const TextKey& key, TextVariablesVector variables, bool strict) override;

    // The plain lookup: the key's text, or the empty text (logged and asserted)
    // when the key is empty, missing, has an empty text or an old-style "@@" sign.
    static TextValue lookup(const TextKey& key);

    // Fills every "${name}" of the table text with the value of the first pair
    // of that name, in a single pass: a value is inserted as it is and never
    // scanned again. A broken pair, or a variable of the table text left
    // without a pair, empties the text.
    static void replaceVariables(const TextKey& key, TextValue& text, const TextVariablesVector& variables,
                                 bool strict);
};
} // namespace KV::Resources
