#pragma once

#include <cstdint>
#include <string>

#include "Infrastructure/Common/KvDevelopmentStage.h"
#include "Utilities/DevelopmentStageHandler.h"
#include "Utilities/KvEnumNames.h"

namespace KV::Util
{
// The build's development stage. All data are statics of the base, so any
// local handler sees the stage set once at start-up.
class KvDevelopmentStageHandler : public Orlisk::Lib::Util::DevelopmentStageHandler<DevelopmentStage>
{
public:
#define KV_STAGE_TEXT_FORM_LIST(X) X(AsSet, 0) X(LowerCase, 1) X(UpperCase, 2) X(Capitalised, 3) X(EnumName, 4)
    KV_MEMBER_ENUM_CLASS(StageTextForm, std::int32_t, KV_STAGE_TEXT_FORM_LIST)
#undef KV_STAGE_TEXT_FORM_LIST

    ~KvDevelopmentStageHandler() override = default;

    // Sets the stage from the build's stage text; a second call is a failed
    // check and sets it again.
    virtual void setStage();
    virtual DevelopmentStage getUnknownStage();
    // True from RC1 up to Release.
    bool isRelease() const override;
    // The stage whose name equals the stage text ignoring case; true when one did.
    virtual bool setEnumFromString();

    std::string getStageText(StageTextForm form) const;

    // The base's operations: a given stage, its name as the text.
    void setStage(DevelopmentStage stage) override;
    DevelopmentStage getDefaultStage() const override;
    // Takes the text as the stage text and sets the stage from it.
    void updateStageFromString(const std::string& text) override;
};
} // namespace KV::Util
