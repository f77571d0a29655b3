#pragma once

#include <string>
#include <string_view>

namespace KV::Data
{
// Every JSON document is read with the archive's full-precision number
// parser, which goes wrong for numbers far outside the range of a double:
// zero written with a fraction or a far exponent ("0e51", "0." and many
// zeros) normalises a zero significand and reads as a wrong number (1e216
// for a zero has been seen); a number below 1e-324 or above 1e309 with many
// digits ("9339999.3333333E-339", a 1 with 300 zeros and "e308") looks up a
// power of ten outside the parser's table, which reads a wrong number or
// crashes the application; a number just above the largest double (1.8e308)
// reads as infinity.
//
// So before the archive parses the text, each such number is written as what
// it is: zero or a number below 1e-324 as "0.0" (its exact value as a
// double, with its sign), a number that rounds to infinity as "1e400",
// which the parser refuses as too big. "NaN", "Inf" and "Infinity" outside
// strings, which that parser would read as numbers that are not finite, are
// written as "1e400" too: a document never holds them. Nothing else in the
// text changes: text inside strings, every number within range (the largest
// double and whatever rounds to it included), and anything that is not a
// number stays byte for byte.
class KvJsonNumberGuard
{
public:
    static std::string rewrite(std::string_view text);
};
} // namespace KV::Data
