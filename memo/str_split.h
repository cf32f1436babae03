// CStrSplit: the small text utility of the memo logic: cutting a text at a separator into
// at most twenty parts, and the decimal conversions of the running numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "memo/message_sink.h"

namespace tav1 {

class CStrSplit {
 public:
  static constexpr int kMaxParts = 20;

  virtual ~CStrSplit() = default;

  // Fills `parts` with the text before the first separator, between the first and the
  // second, and so on, and returns the number of separators consumed (0 to 20). Text after
  // the twentieth separator is in no part. The search is byte-wise, which is exact for CR LF
  // in Shift_JIS text. An empty separator is never found: the whole text is part 0.
  int Split(std::string text, std::string separator);

  // Decimal text of `n`: a leading minus for negative values, no leading zeros or spaces.
  // Takes 64 bits so that running numbers past the 32-bit range keep counting upwards.
  static std::string IntToText(int64_t n);

  // Reads a decimal integer the way atol does: leading white space, an optional sign, then
  // digits up to the first other byte. Values beyond 32 bits are clamped to the nearest
  // 32-bit value. A result of 0 (no digits, full-width digits, or the number 0 itself) is
  // told to the user with "整数を半角文字で！" and returned as 0.
  static int32_t TextToInt(const std::string& text, MessageSink& messages);

  std::array<std::string, kMaxParts> parts;
};

}  // namespace tav1
