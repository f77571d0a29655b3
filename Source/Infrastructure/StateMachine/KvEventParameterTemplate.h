#pragma once

#include "Infrastructure/StateMachine/KvEvent.h"

#include <tuple>
#include <utility>

namespace KV::StateMachine
{
// An event that carries a fixed list of parameter values.
template <StateMachineClient::EventId Id, class... Params>
class KvEventParameterTemplate : public KvEvent<Id>
{
public:
    using SharedPtr = std::shared_ptr<KvEventParameterTemplate>;

    explicit KvEventParameterTemplate(Params... params) : m_params(std::move(params)...) {}

    template <std::size_t Index>
    const auto& getParameter() const
    {
        return std::get<Index>(m_params);
    }

private:
    std::tuple<Params...> m_params;
};
} // namespace KV::StateMachine
