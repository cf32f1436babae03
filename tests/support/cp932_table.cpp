/*
 * Feeds the inputs of each block, in rising order, through the platform's conversions and folds
 * the results into one hash per block. An end mark follows each result. The input order, the marks
 * and the order of the Add calls are all part of the hash, so changing any of them changes the
 * values that platforms are compared by.
 */
#include "tests/support/cp932_table.h"

#include <optional>
#include <string>

#include "platform/text_encoding.h"
#include "platform/unicode_text.h"

namespace tav1::test {
namespace {

// FNV-1a, 64 bits.
class Hash {
 public:
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      m_value ^= bytes[i];
      m_value *= 0x100000001B3ull;
    }
  }
  void Add(const std::string& bytes) { Add(bytes.data(), bytes.size()); }
  void AddUnits(const std::u16string& units) {
    // Split by hand, low byte first, so the hash does not depend on the machine's byte order.
    for (const char16_t unit : units) {
      const unsigned char pair[2] = {static_cast<unsigned char>(unit & 0xFF),
                                     static_cast<unsigned char>(unit >> 8)};
      Add(pair, 2);
    }
  }
  // Ends one conversion's result, so that results cannot run into each other.
  void EndItem() { Add("\xFF\xFE|", 3); }
  uint64_t Value() const { return m_value; }

 private:
  uint64_t m_value = 0xCBF29CE484222325ull;
};

bool IsLeadByte(unsigned byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

}  // namespace

Cp932BlockHashes Cp932ReadingHashes() {
  Cp932BlockHashes hashes{};
  for (unsigned first = 0; first < 256; ++first) {
    Hash hash;
    if (!IsLeadByte(first)) {
      hash.AddUnits(platform::Utf16FromMultiByte(std::string(1, static_cast<char>(first))));
      hash.EndItem();
    } else {
      for (unsigned second = 0; second < 256; ++second) {
        const char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
        // The length is passed because the second byte may be zero.
        hash.AddUnits(platform::Utf16FromMultiByte(std::string(pair, 2)));
        hash.EndItem();
      }
    }
    hashes[first] = hash.Value();
  }
  return hashes;
}

Cp932BlockHashes Cp932WritingHashes() {
  Cp932BlockHashes hashes{};
  for (unsigned block = 0; block < 256; ++block) {
    Hash hash;
    for (unsigned low = 0; low < 256; ++low) {
      const auto unit = static_cast<char16_t>(block << 8 | low);
      // Blocks 0xD8 to 0xDF hold nothing but surrogates, so they add no items and keep the hash's
      // starting value.
      if (unit >= 0xD800 && unit <= 0xDFFF) continue;
      const std::optional<std::string> exact =
          platform::ExactMultiByteFromUtf16(std::u16string_view(&unit, 1));
      // The leading '=' keeps converted bytes from ever matching the word for no conversion.
      hash.Add(exact ? "=" + *exact : std::string("none"));
      hash.EndItem();
      std::string utf8;
      platform::AppendUtf8(utf8, unit);
      hash.Add(platform::MultiByteFromNative(utf8));
      hash.EndItem();
    }
    hashes[block] = hash.Value();
  }
  return hashes;
}

}  // namespace tav1::test
