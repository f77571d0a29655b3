#pragma once

#include <string>

namespace Orlisk::Lib::Util
{
// Base of the application's development-stage handler; the application's
// class gives all behaviour.
template <class E>
class DevelopmentStageHandler
{
public:
    virtual ~DevelopmentStageHandler() = default;

    virtual void setStage(E stage) = 0;
    virtual E getDefaultStage() const = 0;
    virtual bool isRelease() const = 0;
    virtual void updateStageFromString(const std::string& text) = 0;

protected:
    static inline E m_stage_enum{};
    static inline std::string m_stage_as_string;
};
} // namespace Orlisk::Lib::Util
