#pragma once

#include "UserInterface/Windows/KvPlaceholderContent.h"

namespace KV::UI
{
// A dialog's content; still empty.
class KvSavePresetDialog final : public KvPlaceholderContent
{
public:
    KvSavePresetDialog() : KvPlaceholderContent("KvSavePresetDialog") {}
};
} // namespace KV::UI
