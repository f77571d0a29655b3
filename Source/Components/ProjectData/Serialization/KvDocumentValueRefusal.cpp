/*
 * Builds a refusal's text from the inside out: the throw states the problem, then each enclosing
 * list puts its place in front.
 */
#include "Components/ProjectData/Serialization/KvDocumentValueRefusal.h"

#include <utility>

namespace KV::Data
{
// The base copies the text before the move empties it; m_text is declared after m_problem, so it
// can copy it.
KvDocumentValueRefusal::KvDocumentValueRefusal(std::string what)
    : std::runtime_error(what), m_problem(std::move(what)), m_text(m_problem)
{
}

void KvDocumentValueRefusal::addPlace(const std::string& place)
{
    // Adding "track 2" and then "side A" gives "side A, track 2".
    m_places = m_places.empty() ? place : place + ", " + m_places;
    m_text = m_places + ": " + m_problem;
}

std::string KvDocumentValueRefusal::sidePlace(std::size_t index, const std::string& label)
{
    return "side " + (label.empty() ? std::to_string(index + 1) : label);
}

std::string KvDocumentValueRefusal::trackPlace(std::size_t index, const std::string& title)
{
    std::string place = "track " + std::to_string(index + 1);
    if (!title.empty())
        place += " \"" + title + "\"";
    return place;
}

int KvDocumentValueRefusal::toSampleNumber(std::int64_t number, const char* what, std::int64_t lowest,
                                           std::int64_t highest, const char* unit)
{
    if (number < lowest || number > highest)
        throw KvDocumentValueRefusal(std::string(what) + " is " + std::to_string(number) + "; it may be " +
                                     std::to_string(lowest) + " to " + std::to_string(highest) + " " + unit + ".");
    // The cast keeps the value only while the caller's bounds lie within int.
    return static_cast<int>(number);
}
} // namespace KV::Data
