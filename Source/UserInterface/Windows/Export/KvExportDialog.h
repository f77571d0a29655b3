#pragma once

#include "UserInterface/Windows/KvPlaceholderContent.h"

namespace KV::UI
{
// A dialog's content; still empty. It sizes itself.
class KvExportDialog final : public KvPlaceholderContent
{
public:
    KvExportDialog() : KvPlaceholderContent("KvExportDialog") { setSize(600, 400); }
};
} // namespace KV::UI
