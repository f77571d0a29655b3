/*
 * Defines the record of a folder that could not be deleted, giving its path to the report and the
 * public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Directory::Delete.
class KvErrorData_DirectoryDelete : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_DirectoryDelete(std::string path) : KvErrorData<std::string>(std::move(path))
    {
        this->m_text_id = Resources::TextIdErrorDirectoryDelete;
        this->m_value_names = {"Path"};
        this->m_error_code_text = "ErrorCode::Directory::Delete";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // Index 0 is the path, the record's only value. Its variable name is "directory", not the
        // "Path" seen in the report.
        return {{"directory", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Directory::Delete>
{
    using type = KvErrorData_DirectoryDelete;
};
} // namespace KV::ErrorHandling
