#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace KV::Data
{
// Thrown while a document is read when a member holds a value the record
// cannot hold. The lists around the element add where it is ("side A",
// "track 2 \"Intro\""), so the refusal tells the user the place and the
// value. The document turns it into its refusal.
class KvDocumentValueRefusal : public std::runtime_error
{
public:
    // What is wrong, as a sentence without the place: "the sample count is 0;
    // a track takes 1 to 2147483647 samples."
    explicit KvDocumentValueRefusal(std::string what);

    // The place outermost first, then what is wrong.
    const char* what() const noexcept override { return m_text.c_str(); }
    void addPlace(const std::string& place);

    // The places the user knows the side and the track by: the side's label
    // (its number when it has none), the track's number and title.
    static std::string sidePlace(std::size_t index, const std::string& label);
    static std::string trackPlace(std::size_t index, const std::string& title);

    // Reads a sample position or count stored as an int: a number beyond it
    // is refused as `what` ("the sample count") with the range [lowest, highest].
    static int toSampleNumber(std::int64_t number, const char* what, std::int64_t lowest, std::int64_t highest,
                              const char* unit);

private:
    std::string m_places;
    std::string m_problem;
    std::string m_text;
};
} // namespace KV::Data
