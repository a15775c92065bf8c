/*
 * Splits text at a delimiter and reads decimal numbers; both number readers rest on ParseDecimal
 * and differ in how they show failure.
 */
#include "course/text_utils.h"

#include "common/decimal.h"

namespace velmora {

void SplitText(std::vector<std::string>& list, std::string_view s, char delimiter) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == delimiter) {
      list.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  // After "a,b," start is 4, equal to the size, where substr gives an empty piece and does not
  // throw.
  list.emplace_back(s.substr(start));
}

Extended StrToFloatZero(std::string_view s) {
  Extended value = 0;
  return ParseDecimal(s, value) == TDecimal::Ok ? value : 0;
}

bool StrToFloat(std::string_view s, Extended& value) { return ParseDecimal(s, value) == TDecimal::Ok; }

}  // namespace velmora
