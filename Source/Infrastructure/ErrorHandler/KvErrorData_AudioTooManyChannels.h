/*
 * Defines the record of an audio file with too many channels, which carries no values at all.
 */
#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::File::AudioTooManyChannels.
class KvErrorData_AudioTooManyChannels : public KvErrorData<>
{
public:
    KvErrorData_AudioTooManyChannels()
    {
        // With no values and no variables, the report starts with "Values : ()" and the text is
        // translated as it stands.
        this->m_text_id = Resources::TextIdErrorFileAudioTooManyChannels;
        this->m_error_code_text = "ErrorCode::File::AudioTooManyChannels";
    }
};

template <> struct KvErrorKind<ErrorCode::File::AudioTooManyChannels>
{
    using type = KvErrorData_AudioTooManyChannels;
};
} // namespace KV::ErrorHandling
