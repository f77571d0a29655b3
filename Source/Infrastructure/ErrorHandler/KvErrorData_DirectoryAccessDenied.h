/*
 * Defines the record of a folder to which access was denied, giving its path to the report and the
 * public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Directory::AccessDenied.
// Its text names the folder through the variable "filename".
class KvErrorData_DirectoryAccessDenied : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_DirectoryAccessDenied(std::string path) : KvErrorData<std::string>(std::move(path))
    {
        this->m_text_id = Resources::TextIdErrorDirectoryAccessDenied;
        // The report label differs from the translation variable: for "/data" the report has
        // "Path:/data; " while the translation receives filename = "/data".
        this->m_value_names = {"Path"};
        this->m_error_code_text = "ErrorCode::Directory::AccessDenied";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        return {{"filename", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Directory::AccessDenied>
{
    using type = KvErrorData_DirectoryAccessDenied;
};
} // namespace KV::ErrorHandling
