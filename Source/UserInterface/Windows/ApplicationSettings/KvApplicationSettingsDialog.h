#pragma once

#include "UserInterface/Windows/KvPlaceholderContent.h"

namespace KV::UI
{
// A dialog's content; still empty.
class KvApplicationSettingsDialog final : public KvPlaceholderContent
{
public:
    KvApplicationSettingsDialog() : KvPlaceholderContent("KvApplicationSettingsDialog") {}
};
} // namespace KV::UI
