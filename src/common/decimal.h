// Decimal text to Extended, the same way for every caller: "." is the
// separator whatever the locale, and the value is correctly rounded.
#pragma once

#include <string_view>

#include "common/extended.h"

namespace velmora {

enum class TDecimal { Ok, NotANumber, OutOfRange };

// Reads the decimal number in s. Accepted: spaces, an optional sign, digits
// with an optional "." and fraction (at least one of the three), an optional
// exponent "e"/"E" with optional sign and digits, spaces. Exponent digits are
// read only until the exponent reaches 500, so 1e500 is a number and 1e5000
// is not. A number beyond the Extended range is OutOfRange; value is set
// only for Ok.
TDecimal ParseDecimal(std::string_view s, Extended& value);

}  // namespace velmora
