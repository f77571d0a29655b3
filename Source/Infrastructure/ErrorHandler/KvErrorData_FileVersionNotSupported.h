/*
 * Defines the record of a project file whose version is not supported, with the version held as
 * text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Project::FileVersionNotSupported.
// The version shows in the report only.
class KvErrorData_FileVersionNotSupported : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_FileVersionNotSupported(std::string file_version)
        : KvErrorData<std::string>(std::move(file_version))
    {
        // The default empty variable list stays in force, so this text is translated without
        // replacements. Showing the version to the user would need a getTextVariables override.
        this->m_text_id = Resources::TextIdErrorProjectFileVersionNotSupported;
        this->m_value_names = {"FileVersion"};
        this->m_error_code_text = "ErrorCode::Project::FileVersionNotSupported";
    }
};

template <> struct KvErrorKind<ErrorCode::Project::FileVersionNotSupported>
{
    using type = KvErrorData_FileVersionNotSupported;
};
} // namespace KV::ErrorHandling
