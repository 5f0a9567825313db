#pragma once

#include <string>
#include <string_view>

namespace quillet::text {

// `utf8` without the accents and other combining marks on its letters ("café" → "cafe", "naïve" → "naive"),
// by canonical decomposition, removal of the non-spacing marks and recomposition. Ill-formed bytes read as
// U+FFFD; text ICU cannot normalise comes back as it was.
std::string withoutDiacritics(std::string_view utf8);

}  // namespace quillet::text
