#pragma once

#include "UserInterface/Windows/KvPlaceholderContent.h"

namespace KV::UI
{
// A dialog's content; still empty.
class KvDebugSettingsDialog final : public KvPlaceholderContent
{
public:
    KvDebugSettingsDialog() : KvPlaceholderContent("KvDebugSettingsDialog") {}
};
} // namespace KV::UI
