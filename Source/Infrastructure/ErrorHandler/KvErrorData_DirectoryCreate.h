/*
 * Defines the record of a folder that could not be created, giving its path to the report and the
 * public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Directory::Create.
class KvErrorData_DirectoryCreate : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_DirectoryCreate(std::string path) : KvErrorData<std::string>(std::move(path))
    {
        this->m_text_id = Resources::TextIdErrorDirectoryCreate;
        this->m_value_names = {"Path"};
        this->m_error_code_text = "ErrorCode::Directory::Create";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // The path goes to the translation as "directory", while the report labels the same value
        // "Path"; the two names are independent.
        return {{"directory", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Directory::Create>
{
    using type = KvErrorData_DirectoryCreate;
};
} // namespace KV::ErrorHandling
