#pragma once

#include "UserInterface/Windows/KvPlaceholderContent.h"

namespace KV::UI
{
// A dialog's content; still empty.
class KvPresetDialog final : public KvPlaceholderContent
{
public:
    KvPresetDialog() : KvPlaceholderContent("KvPresetDialog") {}
};
} // namespace KV::UI
