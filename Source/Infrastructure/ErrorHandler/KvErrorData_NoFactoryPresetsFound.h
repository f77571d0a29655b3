/*
 * Describes the case that no factory presets turned up, as a record without values that is
 * selected by its code.
 */
#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Preset::NoFactoryPresetsFound.
class KvErrorData_NoFactoryPresetsFound : public KvErrorData<>
{
public:
    KvErrorData_NoFactoryPresetsFound()
    {
        this->m_text_id = Resources::TextIdErrorPresetNoFactoryPresetsFound;
        this->m_error_code_text = "ErrorCode::Preset::NoFactoryPresetsFound";
    }
};

// Without this specialization createErrorData() could not name the class for the code.
template <> struct KvErrorKind<ErrorCode::Preset::NoFactoryPresetsFound>
{
    using type = KvErrorData_NoFactoryPresetsFound;
};
} // namespace KV::ErrorHandling
