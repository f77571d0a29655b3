/*
 * Turns text keys into display texts and fills their "${name}" places. translate() and
 * translateAndReplace() both rely on lookup(), which asks JUCE's current translation table and
 * treats a doubtful answer as a failure. translateAndReplace() then hands the found text to
 * replaceVariables(), which checks the pairs, rebuilds the text in one pass and empties it on
 * failure. Failures are logged and asserted; the caller learns of them only through the text it
 * gets back.
 */
#include "Components/TextTranslationHandler/detail/KvTextTranslationHandler.h"

#include "Infrastructure/Common/KvTextIds.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Resources
{
namespace
{
const juce::String variable_start{"${"};

// The value of the first pair named `name`, or null.
const juce::String* findValue(const TextVariablesVector& variables, const juce::String& name)
{
    // The first match wins: with the pairs (n, 1) and (n, 2), each "${n}" becomes 1 and the second
    // value is not inserted.
    for (const auto& [variable_name, value] : variables)
        if (variable_name == name)
            return &value;
    return nullptr;
}
} // namespace

TextValue KvTextTranslationHandler::translate(const TextKey& key) const
{
    if (key == TextIdEmpty)
        return {};
    return lookup(key);
}

TextValue KvTextTranslationHandler::lookup(const TextKey& key)
{
    const auto key_text = key.toString();
    // The failure text is passed as the fallback because juce::translate() would otherwise return
    // the key itself for a missing entry, which would look like a valid answer.
    const auto answer = juce::translate(key_text, ERROR_TranslationFailed);

    const bool key_empty = key_text.isEmpty();
    const bool value_empty = answer.isEmpty();
    const bool translation_failed = answer == ERROR_TranslationFailed;
    const bool old_replacement_sign = answer.contains("@@");

    if (!key_empty && !value_empty && !translation_failed && !old_replacement_sign)
        return answer;

    KV_LOG(Error, TextTranslation,
           "Translation failed for key " << key_text << " (KeyEmpty:" << int(key_empty) << ", ValueEmpty:"
                                         << int(value_empty) << ", TranslationFailed:" << int(translation_failed)
                                         << ", OldReplacementSign:" << int(old_replacement_sign) << ")");
    KV_ASSERT(!"Translation failed.");
    return ERROR_TranslationFailed;
}

// Strict mode insists on at least one pair. Otherwise an empty list is accepted, but a text that
// still holds a "${name}" place is then emptied by replaceVariables(). The key goes straight to
// lookup(), so the TextIdEmpty shortcut of translate() does not apply here.
TextValue KvTextTranslationHandler::translateAndReplace(const TextKey& key, TextVariablesVector variables, bool strict)
{
    if (strict && variables.empty())
    {
        KV_LOG(Error, TextTranslation, "No variables passed for replacing for key " << key.toString());
        KV_ASSERT(!"No variables passed for replacing");
        return {};
    }

    auto text = lookup(key);
    if (text.isEmpty())
        return text;

    replaceVariables(key, text, variables, strict);
    return text;
}

void KvTextTranslationHandler::replaceVariables(const TextKey& key, TextValue& text,
                                                const TextVariablesVector& variables, bool strict)
{
    const auto key_text = key.toString();

    // The pairs are checked first, in their order; the first broken one stops.
    for (const auto& [name, value] : variables)
    {
        // An empty name is refused in both modes; empty values and pairs without a place in the
        // text are refused only in strict mode.
        if (name.isEmpty())
        {
            KV_LOG(Error, TextTranslation, "Variable key empty. Key:" << key_text);
            KV_ASSERT(!"Variable key empty");
            text = {};
            return;
        }
        if (strict && value.isEmpty())
        {
            KV_LOG(Error, TextTranslation, "Variable value empty. Key:" << key_text << ", VarKey:" << name);
            KV_ASSERT(!"Variable value empty.");
            text = {};
            return;
        }
        if (strict && !text.contains(variable_start + name + "}"))
        {
            KV_LOG(Error, TextTranslation,
                   "Replacement pair has no effect, key not found or value empty. Key:"
                       << key_text << ", VarKey:" << name << ", VarValue:" << value);
            KV_ASSERT(!"Replacement pair has no effect, key not found or value empty.");
            text = {};
            return;
        }
    }

    // One pass over the table text. Inserted values are copied, not scanned, so
    // a file name holding "${...}" stays as it is.
    juce::String result;
    bool unreplaced = false;
    int position = 0;
    for (;;)
    {
        const int start = text.indexOf(position, variable_start);
        if (start < 0)
        {
            result += text.substring(position);
            break;
        }
        result += text.substring(position, start);
        const int end = text.indexOfChar(start + variable_start.length(), '}');
        if (end < 0)
        {
            result += text.substring(start);
            unreplaced = true;
            break;
        }
        // For "Side ${n} left", start is 5, the brace is searched from 7 and found at 8, so the
        // name is "n" and position moves on to 9.
        const auto name = text.substring(start + variable_start.length(), end);
        if (const auto* value = findValue(variables, name))
        {
            result += *value;
        }
        else
        {
            result += text.substring(start, end + 1);
            unreplaced = true;
        }
        position = end + 1;
    }
    // Stored before the check so that the message can show the places left open; the text is
    // emptied only after that.
    text = result;

    if (unreplaced)
    {
        KV_LOG(Error, TextTranslation,
               "Variable in translated string not replaced. Key:" << key_text << ", TranslatedValue:" << text);
        KV_ASSERT(!"Variable in translated string not replaced.");
        text = {};
    }
}
} // namespace KV::Resources
