/*
 * Keeps the development stage in two forms, a text and an enumerator, and answers questions about
 * it. At start-up setStage() passes the build's text to updateStageFromString(), which stores it
 * and has setEnumFromString() find the matching enumerator. isRelease() and getStageText() read
 * the result, so a stage must be set before them.
 */
#include "Infrastructure/Common/KvDevelopmentStageHandler.h"

#include <locale>

#include "Utilities/KvAssertUtils.h"
#include "Utilities/StringUtils.h"

namespace KV::Util
{
namespace
{
constexpr int first_release_stage = static_cast<int>(DevelopmentStage::RC1);
constexpr int last_release_stage = static_cast<int>(DevelopmentStage::Release);

std::string withCase(std::string text, bool upper)
{
    const auto& facet = std::use_facet<std::ctype<char>>(std::locale());
    for (auto& c : text)
        c = upper ? facet.toupper(c) : facet.tolower(c);
    return text;
}
} // namespace

void KvDevelopmentStageHandler::setStage()
{
    KV_ASSERT(m_stage_as_string.size() == 0);
    updateStageFromString(g_development_stage_text);
}

void KvDevelopmentStageHandler::updateStageFromString(const std::string& text)
{
    m_stage_as_string = text;
    KV_POSTCONDITION(setEnumFromString() && "Unknown stage set as string. Check config variable.");
}

DevelopmentStage KvDevelopmentStageHandler::getUnknownStage()
{
    return DevelopmentStage::Unknown;
}

DevelopmentStage KvDevelopmentStageHandler::getDefaultStage() const
{
    return DevelopmentStage::Unknown;
}

bool KvDevelopmentStageHandler::setEnumFromString()
{
    // Starting from Unknown keeps an earlier stage from surviving a text that matches nothing. The
    // text "Unknown" therefore also counts as not found.
    m_stage_enum = getUnknownStage();
    for (const auto stage : KV::Enum::values<DevelopmentStage>())
        if (Orlisk::Lib::Util::compareCaseInsensitive(m_stage_as_string, std::string(KV::Enum::name(stage)), false))
            m_stage_enum = stage;
    return m_stage_enum != getUnknownStage();
}

// Sets both forms together and, unlike the overload without a parameter, does not require that no
// stage was set before.
void KvDevelopmentStageHandler::setStage(DevelopmentStage stage)
{
    m_stage_as_string = std::string(KV::Enum::name(stage));
    m_stage_enum = stage;
}

bool KvDevelopmentStageHandler::isRelease() const
{
    KV_ASSERT(m_stage_as_string.size() > 0);
    const int stage = static_cast<int>(m_stage_enum);
    // Relies on the numeric order of the enumerators: RC2 (5) lies within 4 to 8, Beta (3) does
    // not.
    return stage >= first_release_stage && stage <= last_release_stage;
}

std::string KvDevelopmentStageHandler::getStageText(StageTextForm form) const
{
    // After the text "rc1" was set, AsSet gives "rc1", UpperCase "RC1", Capitalised "Rc1" and
    // EnumName "RC1".
    switch (form)
    {
    case StageTextForm::AsSet:
        return m_stage_as_string;
    case StageTextForm::LowerCase:
        return withCase(m_stage_as_string, false);
    case StageTextForm::UpperCase:
        return withCase(m_stage_as_string, true);
    case StageTextForm::Capitalised:
    {
        auto text = withCase(m_stage_as_string, false);
        // front() must not be called on an empty text.
        if (!text.empty())
            text.front() = std::use_facet<std::ctype<char>>(std::locale()).toupper(text.front());
        return text;
    }
    case StageTextForm::EnumName:
        return std::string(KV::Enum::name(m_stage_enum));
    }
    // Reached only by a form value outside the enumeration.
    return {};
}
} // namespace KV::Util
