// How a failed check shows the memo layer's text types: a SjisText as its text in UTF-8 and its
// bytes in hex, so that both a wrong character and a wrong byte are plain to see; a
// DrawingPath as its UTF-8.
#pragma once

#include <cstdio>
#include <ostream>

#include "memo/drawing_path.h"
#include "memo/sjis_text.h"

namespace tav1 {

inline void PrintTo(const SjisText& text, std::ostream* out) {
  *out << '"' << Utf8FromSjis(text) << "\" (";
  const char* separator = "";
  for (const char c : text.Bytes()) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
    *out << separator << hex;
    separator = " ";
  }
  *out << ')';
}

inline void PrintTo(const DrawingPath& path, std::ostream* out) { *out << path.Utf8(); }

}  // namespace tav1
