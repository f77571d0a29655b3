#pragma once

#include "UserInterface/Windows/KvPlaceholderContent.h"

namespace KV::UI
{
// A dialog's content; still empty.
class KvAboutDialog final : public KvPlaceholderContent
{
public:
    KvAboutDialog() : KvPlaceholderContent("KvAboutDialog") {}
};
} // namespace KV::UI
