/*
 * Wraps one dialog id in the generic payload: the constructor stores it at position 0,
 * getDialogId() reads it there, and logging uses the inherited describe().
 */
#pragma once

#include "Infrastructure/Common/KvDialogId.h"
#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"

namespace KV::Messaging
{
// The dialog to close.
class KvMessagePayloadCloseDialog : public KvMessagePayloadParameterTemplate<KV::UI::KvDialogId>
{
public:
    explicit KvMessagePayloadCloseDialog(KV::UI::KvDialogId dialog_id) : KvMessagePayloadParameterTemplate(dialog_id) {}

    KV::UI::KvDialogId getDialogId() const noexcept { return get<0>(); }
};
} // namespace KV::Messaging
