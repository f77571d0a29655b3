#pragma once

#include <string>
#include <vector>

#include "Components/ProjectData/Typewrapper/ItemId.h"

namespace KV::Data
{
// The values a document held that reading did not take (an enumeration
// name the setting does not offer, or no name of it at all), each with what
// the setting holds instead. While a collector lives, reading on its thread
// notes them there; the innermost collector gets them. Without one, nothing
// is noted.
class KvReplacedDocumentValues
{
public:
    struct Value
    {
        ItemId item;
        // The enumeration's type name, the keys of the display texts.
        std::string type_name;
        std::string in_file;
        std::string now;
        // The enumerators the setting offers, in order.
        std::vector<std::string> offered;
    };

    KvReplacedDocumentValues();
    ~KvReplacedDocumentValues();
    KvReplacedDocumentValues(const KvReplacedDocumentValues&) = delete;
    KvReplacedDocumentValues& operator=(const KvReplacedDocumentValues&) = delete;

    static void note(Value value);

    const std::vector<Value>& values() const noexcept { return m_values; }

private:
    KvReplacedDocumentValues* m_outer;
    std::vector<Value> m_values;
};
} // namespace KV::Data
