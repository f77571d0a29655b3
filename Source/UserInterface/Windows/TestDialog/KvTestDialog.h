#pragma once

#include "UserInterface/Windows/KvPlaceholderContent.h"

namespace KV::UI
{
// A dialog's content; still empty.
class KvTestDialog final : public KvPlaceholderContent
{
public:
    KvTestDialog() : KvPlaceholderContent("KvTestDialog") {}
};
} // namespace KV::UI
