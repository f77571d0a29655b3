#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::File::NoSpace: a file that could not be written for
// lack of room on its disk, its folder, and whether the file saved there
// before is kept (else nothing was written).
class KvErrorData_FileNoSpace : public KvErrorData<std::string, std::string, bool>
{
public:
    KvErrorData_FileNoSpace(std::string filename, std::string folder, bool kept)
        : KvErrorData<std::string, std::string, bool>(std::move(filename), std::move(folder), kept)
    {
        this->m_text_id = kept ? Resources::TextIdErrorFileNoSpaceKept : Resources::TextIdErrorFileNoSpaceNothingWritten;
        this->m_value_names = {"Filename", "Folder", "Kept"};
        this->m_error_code_text = "ErrorCode::File::NoSpace";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        return {{"Filename", juce::String(std::get<0>(this->m_values))},
                {"Folder", juce::String(std::get<1>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::File::NoSpace>
{
    using type = KvErrorData_FileNoSpace;
};
} // namespace KV::ErrorHandling
