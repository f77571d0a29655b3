#pragma once

#include "UserInterface/Windows/KvPlaceholderContent.h"

namespace KV::UI
{
// A dialog's content; still empty.
class KvSendCrashLogDialog final : public KvPlaceholderContent
{
public:
    KvSendCrashLogDialog() : KvPlaceholderContent("KvSendCrashLogDialog") {}
};
} // namespace KV::UI
