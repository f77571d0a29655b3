#pragma once

#include "UserInterface/Windows/KvPlaceholderContent.h"

namespace KV::UI
{
// A dialog's content; still empty. It sizes itself.
class KvFilterTestDialog final : public KvPlaceholderContent
{
public:
    KvFilterTestDialog() : KvPlaceholderContent("KvFilterTestDialog") { setSize(600, 400); }
};
} // namespace KV::UI
