#include "common/text/Diacritics.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "common/text/IcuText.h"

namespace quillet::text {

std::string withoutDiacritics(std::string_view utf8) {
  auto decoded = decodedUtf8(utf8);
  if (decoded.failed()) return std::string(utf8);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* decomposition = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(utf8);
  const icu::UnicodeString decomposed = decomposition->normalize(decoded.value(), status);
  if (U_FAILURE(status)) return std::string(utf8);
  icu::UnicodeString bare;
  for (int32_t index = 0; index < decomposed.length();) {
    const UChar32 codePoint = decomposed.char32At(index);
    if (u_charType(codePoint) != U_NON_SPACING_MARK) bare.append(codePoint);
    index += U16_LENGTH(codePoint);
  }
  const icu::UnicodeString recomposed = composition->normalize(bare, status);
  if (U_FAILURE(status)) return std::string(utf8);
  return encodedUtf8(recomposed);
}

}  // namespace quillet::text
