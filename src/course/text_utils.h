// The two text helpers the course map reader is built on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/extended.h"

namespace velmora {

// Appends to list the pieces of s between occurrences of delimiter: n
// delimiters give n + 1 pieces, empty ones included, so an empty s gives one
// empty piece. The list is not cleared first.
void SplitText(std::vector<std::string>& list, std::string_view s, char delimiter);

// The decimal number in s (ParseDecimal's grammar), or 0 where s is not one
// or its value lies beyond the extended range.
Extended StrToFloatZero(std::string_view s);

// The same grammar, but telling a number from anything else: false (and
// value untouched) where StrToFloatZero would give 0 for want of a number.
bool StrToFloat(std::string_view s, Extended& value);

}  // namespace velmora
