/*
 * Maps each failed Result to its compile-time error code and passes it to the error handler's
 * condition verifier. The public entry points differ in whether a throw is allowed and whether Ok
 * is filtered out first; their failures all end in raise, where a switch picks the code and the
 * values that go with it. No state is kept between calls, so they can come in any order.
 */
#include "Components/Presets/detail/KvPresetHandlerEH.h"

#include <string>

#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorData_ContainerAddingPresetFailed.h"
#include "Infrastructure/ErrorHandler/KvErrorData_ContainerDeletingPresetFailed.h"
#include "Infrastructure/ErrorHandler/KvErrorData_FileDeletePresetFailed.h"
#include "Infrastructure/ErrorHandler/KvErrorData_FileLoadPresetFailed.h"
#include "Infrastructure/ErrorHandler/KvErrorData_FileSavePresetFailed.h"
#include "Infrastructure/ErrorHandler/KvErrorData_GeneralError.h"
#include "Infrastructure/ErrorHandler/KvErrorData_MaxPresetLimitReached.h"
#include "Infrastructure/ErrorHandler/KvErrorData_NoFactoryPresetsFound.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Preset
{
namespace
{
using KV::ErrorHandling::CheckAction;
namespace ErrorCode = KV::ErrorHandling::ErrorCode;

// Accepts a null item and an item without a descriptor. Both give an empty name, so reporting a
// failure does not itself dereference null.
std::string presetNameOf(const KvPresetItem::Ptr& item)
{
    return item && item->getPresetPtr() ? item->getPresetPtr()->getName() : std::string();
}

// The condition passed on is a constant false because the failure is already established when this
// runs. The code is a template argument, so a runtime Result cannot be forwarded directly and
// needs the switch in raise.
template <KV::ErrorHandling::KvErrorCode_t code, class... Values>
void verify(CheckAction action, const KvSourceLocationInfo& location, Values&&... values)
{
    KV::ErrorHandling::KvConditionVerifier<code>(action, location, false, std::forward<Values>(values)...);
}
} // namespace

void KvPresetHandlerEH::reportError(Result result, KvSourceLocationInfo location, KvPresetItem::Ptr item)
{
    raise(result, std::move(location), item, true);
}

// Ok must return here, because raise has no case for it and would run into its assertion. After a
// failure that throws, control does not come back to the caller.
void KvPresetHandlerEH::reportErrorIfFailed(Result result, const KvSourceLocationInfo& location,
                                            const KvPresetItem::Ptr& item)
{
    if (result == Result::Ok)
        return;
    reportError(result, location, item);
}

void KvPresetHandlerEH::registerError(Result result, KvSourceLocationInfo location, KvPresetItem::Ptr item)
{
    raise(result, std::move(location), item, false);
}

void KvPresetHandlerEH::raise(Result result, KvSourceLocationInfo location, const KvPresetItem::Ptr& item,
                              bool allow_throw)
{
    const CheckAction throwing = allow_throw ? CheckAction::SetErrorAndThrow : CheckAction::SetError;
    switch (result)
    {
    case Result::ContainerAddingPresetFailed:
        verify<ErrorCode::Preset::ContainerAddingPresetFailed>(throwing, location, presetNameOf(item));
        break;
    case Result::ContainerDeletingPresetFailed:
        verify<ErrorCode::Preset::ContainerDeletingPresetFailed>(throwing, location, presetNameOf(item));
        break;
    case Result::FileSavePresetFailed:
        verify<ErrorCode::Preset::FileSavePresetFailed>(throwing, location, presetNameOf(item));
        break;
    case Result::FileLoadPresetFailed:
        // The action is fixed to SetError instead of `throwing`, so this failure is only recorded
        // even when it arrives through reportError.
        verify<ErrorCode::Preset::FileLoadPresetFailed>(CheckAction::SetError, location);
        break;
    case Result::FileDeletePresetFailed:
        verify<ErrorCode::Preset::FileDeletePresetFailed>(throwing, location, presetNameOf(item));
        break;
    case Result::MaxPresetLimitReached:
        verify<ErrorCode::Preset::MaxPresetLimitReached>(throwing, location);
        break;
    // Both results share the general error and carry no preset name, so only the location tells
    // their records apart.
    case Result::InvalidPreset:
    case Result::PresetNotFound:
        verify<ErrorCode::Internal::GeneralError>(throwing, location);
        break;
    case Result::NoFactoryPresetsFound:
        verify<ErrorCode::Preset::NoFactoryPresetsFound>(throwing, location);
        break;
    default:
        KV_ASSERT(!"Preset error not handled for KvErrorHandler.");
        break;
    }
}
} // namespace KV::Preset
