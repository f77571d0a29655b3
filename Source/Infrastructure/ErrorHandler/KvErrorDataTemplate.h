#pragma once

#include <string>

#include "Infrastructure/ErrorHandler/KvErrorDataGeneric.h"

namespace KV::ErrorHandling
{
// The direct base of every record kind: the public text's key, the public
// text itself (stored by the factory) and the additional text.
template <class... Ts>
class KvErrorData : public KvErrorDataGeneric<Ts...>
{
public:
    using KvErrorDataGeneric<Ts...>::KvErrorDataGeneric;

    std::string getPublicText() const override { return m_public_text; }
    std::string getReport() const override { return this->buildReport(); }
    const std::string& getAdditionalText() const override { return m_additional_text; }
    Resources::TextVariablesVector getTextVariables() const override { return {}; }
    void setAdditionalText(std::string text) override { m_additional_text = std::move(text); }

    const Resources::TextKey& getTextId() const override { return m_text_id; }

protected:
    void setPublicText(std::string text) override { m_public_text = std::move(text); }

    Resources::TextKey m_text_id;
    std::string m_public_text;
    std::string m_additional_text;
};
} // namespace KV::ErrorHandling
