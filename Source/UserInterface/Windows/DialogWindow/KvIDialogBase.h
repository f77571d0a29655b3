#pragma once

#include "Infrastructure/Common/KvDialogId.h"

namespace KV::UI
{
// Base of a dialog content that the message CloseDialog can address.
class KvIDialogBase
{
public:
    explicit KvIDialogBase(KvDialogId dialog_id) : m_dialog_id(dialog_id) {}

    KvDialogId getDialogId() const noexcept { return m_dialog_id; }

protected:
    KvDialogId m_dialog_id;
};
} // namespace KV::UI
