#pragma once

#include "UserInterface/Windows/DialogWindow/KvDialogWindowComponent.h"
#include "UserInterface/Windows/KvPlaceholderContent.h"

namespace KV::UI
{
// The content of a persistent dialog window; still empty, so it always lets
// its window close.
class KvLayoutSettingsDialog final : public KvPlaceholderContent, public KvDialogWindowComponent
{
public:
    KvLayoutSettingsDialog() : KvPlaceholderContent("KvLayoutSettingsDialog") {}

    bool dialogShouldClose() override { return true; }
};
} // namespace KV::UI
