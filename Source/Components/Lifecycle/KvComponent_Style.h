#pragma once

#include "Infrastructure/Common/KvInterfaceComponent.h"
#include "UserInterface/Appearance/KvStyle.h"

namespace KV::Lifecycle
{
// The style tables are filled at run level Initializing, not by the constructor.
using KvComponent_Style = KvInterfaceComponent<KvComponentId::Style, KV::UI::Style::KvIStyle, KV::UI::Style::KvStyle>;
} // namespace KV::Lifecycle
