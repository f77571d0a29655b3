/*
 * Implements the parts of an error record that don't depend on its values: identity, location, the
 * log report and the translated public text. Construction notes the creating thread; code, id and
 * location follow through the setters. The report and the translation both fetch kind-specific
 * data through virtual methods of the derived layers. buildReport prints the public text already
 * stored in the record, whereas getTranslatedPublicText looks the text up afresh at each call.
 */
#include "Infrastructure/ErrorHandler/KvErrorData.h"

#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/StringConcat.h"

namespace KV::ErrorHandling
{
KvErrorData_Base::KvErrorData_Base() : m_thread_id(std::this_thread::get_id())
{
}

void KvErrorData_Base::setErrorCode(KvErrorCode_t code)
{
    KV_ASSERT(m_error_code == ErrorCode::NotSet);
    // Tested again so that the first code also survives where the assertion lets execution go on.
    if (m_error_code == ErrorCode::NotSet)
        m_error_code = code;
}

int KvErrorData_Base::getId() const
{
    KV_ASSERT(m_id != ErrorIdUndefined);
    return m_id;
}

void KvErrorData_Base::setId(int id)
{
    KV_ASSERT(m_id == ErrorIdUndefined);
    m_id = id;
}

void KvErrorData_Base::setLocation(const KvSourceLocationInfo& location)
{
    m_location = location;
}

std::string KvErrorData_Base::buildReport() const
{
    Orlisk::Lib::Util::StringConcat report;
    report << "Values : (" << getValuesText() << ")\n";
    // The text was set by the record's constructor and the number by setErrorCode; neither is
    // derived from the other.
    report << "ErrorCode       : " << getErrorCodeText() << " (Code:" << m_error_code << ")\n";
    // Needs setId to have run, since getId asserts on an unset id.
    report << "ErrorId         : " << getId() << "\n";
    report << "ThreadId        : " << m_thread_id.load() << "\n";
    report << "Public text     : " << getPublicText() << "\n";
    if (const auto& additional = getAdditionalText(); !additional.empty())
        report << "Additional text : " << additional << "\n";
    report << "Location        : " << m_location.getText();
    return report.toString();
}

std::string KvErrorData_Base::getTranslatedPublicText() const
{
    const auto variables = getTextVariables();
    const auto& key = getTextId();

    if (key == Resources::not_defined_text_id)
        return {};

    // Early in start-up and late in shut-down there is no translation service;
    // the record still gets a text, with or without variables.
    InterfaceManager registry;
    if (!registry.hasInterface<Resources::KvITextTranslationHandler>())
        return "Cannot translate : " + key.toString().toStdString();

    auto* translator = registry.getInterface<Resources::KvITextTranslationHandler>();
    // Kinds that keep the default getTextVariables give an empty list and take this plain lookup.
    if (variables.empty())
        return translator->translate(key).toStdString();
    return translator->translateAndReplace(key, variables, false).toStdString();
}
} // namespace KV::ErrorHandling
