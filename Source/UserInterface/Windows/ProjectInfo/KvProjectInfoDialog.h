#pragma once

#include "UserInterface/Windows/KvPlaceholderContent.h"

namespace KV::UI
{
// A dialog's content; still empty.
class KvProjectInfoDialog final : public KvPlaceholderContent
{
public:
    KvProjectInfoDialog() : KvPlaceholderContent("KvProjectInfoDialog") {}
};
} // namespace KV::UI
