#pragma once

#include "UserInterface/Windows/DialogWindow/KvDialogWindowComponent.h"
#include "UserInterface/Windows/KvPlaceholderContent.h"

namespace KV::UI
{
// The content of a persistent dialog window; still empty, so it always lets
// its window close.
class KvAnalysisSettingsDialog final : public KvPlaceholderContent, public KvDialogWindowComponent
{
public:
    KvAnalysisSettingsDialog() : KvPlaceholderContent("KvAnalysisSettingsDialog") {}

    bool dialogShouldClose() override { return true; }

    // The dialog chooses its height when it is laid out.
    void resized() override
    {
        if (getHeight() != placeholder_height)
            setSize(getWidth(), placeholder_height);
    }

private:
    static constexpr int placeholder_height = 300;
};
} // namespace KV::UI
