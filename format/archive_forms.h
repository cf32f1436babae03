// The marker values of the archive's item forms: the prefixes of strings and counts and the
// tags of object references. Shared by the archive and by the in-place check of a drawing's
// lists, which reads the same forms without an archive.
#pragma once

#include <cstdint>

namespace jww::forms {

// Strings: a length byte below 0xFF; else 0xFF and a WORD below 0xFFFE; else 0xFF, 0xFFFF
// and a DWORD. 0xFF 0xFFFE marks text stored as 16-bit units.
inline constexpr uint8_t kLongStringByte = 0xFF;
inline constexpr uint16_t kUtf16StringMarker = 0xFFFE;
inline constexpr uint16_t kLongLengthWord = 0xFFFF;

// Counts: a WORD below 0xFFFF, else 0xFFFF and a DWORD.
inline constexpr uint16_t kLongCountWord = 0xFFFF;

// Object references: a null tag; a new-class tag with the schema, name length and name; or a
// number tag, the short WORD (with 0x8000 for a class number) below 0x7FFF, else 0x7FFF and
// a DWORD (with bit 31 for a class number).
inline constexpr uint16_t kNullTag = 0x0000;
inline constexpr uint16_t kNewClassTag = 0xFFFF;
inline constexpr uint16_t kLongNumberTag = 0x7FFF;
inline constexpr uint16_t kClassTagFlag = 0x8000;
inline constexpr uint32_t kLongClassFlag = 0x80000000u;
// The longest class name a new-class tag may carry.
inline constexpr uint16_t kMaxClassNameLength = 63;

}  // namespace jww::forms
