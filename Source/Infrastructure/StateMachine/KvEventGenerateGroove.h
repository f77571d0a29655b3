#pragma once

#include "Infrastructure/StateMachine/KvEvent.h"

namespace KV::StateMachine
{
// Generates the groove; tells who asked for it.
class KvEventGenerateGroove : public KvEvent<StateMachineClient::EventId::GenerateGroove>
{
public:
    using SharedPtr = std::shared_ptr<KvEventGenerateGroove>;

    // LostSides: only the sides whose data file was lost are laid out again.
#define KV_SOURCE_OF_GENERATE_GROOVE_LIST(X) X(UserInitiated, 0) X(LoadProject, 1) X(LostSides, 2)
    KV_MEMBER_ENUM_CLASS(SourceOfGenerateGroove, int, KV_SOURCE_OF_GENERATE_GROOVE_LIST)
#undef KV_SOURCE_OF_GENERATE_GROOVE_LIST

    explicit KvEventGenerateGroove(SourceOfGenerateGroove source) : m_source(source) {}

    SourceOfGenerateGroove getSource() const { return m_source; }
    std::string getValuesAsString() const override
    {
        return "SourceOfGenerateGroove:" + std::string(KV::Enum::name(m_source));
    }

private:
    SourceOfGenerateGroove m_source;
};
} // namespace KV::StateMachine
