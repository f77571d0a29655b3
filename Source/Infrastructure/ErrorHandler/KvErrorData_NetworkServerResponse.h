/*
 * Describes an error answer from a server, keeping the response as the record's single value.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Network::ServerResponse.
// The response shows in the report only.
class KvErrorData_NetworkServerResponse : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_NetworkServerResponse(std::string response) : KvErrorData<std::string>(std::move(response))
    {
        // getTextVariables() is not overridden, so this class offers the response to the text as
        // no variable; a placeholder for it would need an override.
        this->m_text_id = Resources::TextIdErrorNetworkServerResponse;
        this->m_value_names = {"Response"};
        this->m_error_code_text = "ErrorCode::Network::ServerResponse";
    }
};

template <> struct KvErrorKind<ErrorCode::Network::ServerResponse>
{
    using type = KvErrorData_NetworkServerResponse;
};
} // namespace KV::ErrorHandling
