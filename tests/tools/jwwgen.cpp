// jwwgen: writes a JWW drawing of a chosen version, memo and size for tests, the fuzz seed
// corpus and the benchmarks.
//   jwwgen --version N --entities N --blocks N --memo TEXT --seed N [--target-bytes N]
//          [--no-nulls] [--plain-doubles] [--small-records] OUT.jww
// The memo's bytes are stored as given. --target-bytes replaces --entities by the count that
// makes a file of about that size.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/drawing_generator.h"

namespace {

constexpr char kUsage[] =
    "usage: jwwgen --version N --entities N --blocks N --memo TEXT --seed N "
    "[--target-bytes N] [--no-nulls] [--plain-doubles] [--small-records] OUT.jww\n";

std::optional<uint64_t> ParseNumber(std::string_view text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "jwwgen: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  tav1::test::DrawingRecipe recipe;
  std::optional<uint64_t> targetBytes;
  std::string outPath;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-nulls") {
      recipe.nullElements = false;
      continue;
    }
    if (arg == "--small-records") {
      recipe.smallRecords = true;
      continue;
    }
    if (arg == "--plain-doubles") {
      recipe.oddDoubles = false;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg.starts_with("--")) {
      if (i + 1 >= argc) return Fail("missing value after " + std::string(arg));
      const std::string_view value = argv[++i];
      if (arg == "--memo") {
        recipe.memo = std::string(value);
        continue;
      }
      const std::optional<uint64_t> number = ParseNumber(value);
      if (!number) return Fail("not a number for " + std::string(arg) + ": " + std::string(value));
      if (arg == "--version") {
        if (*number > UINT32_MAX) return Fail("version above 4294967295");
        recipe.version = static_cast<uint32_t>(*number);
      } else if (arg == "--entities") {
        recipe.entities = static_cast<size_t>(*number);
      } else if (arg == "--blocks") {
        recipe.blocks = static_cast<size_t>(*number);
      } else if (arg == "--seed") {
        recipe.seed = *number;
      } else if (arg == "--target-bytes") {
        targetBytes = *number;
      } else {
        return Fail("unknown option " + std::string(arg));
      }
      continue;
    }
    if (!outPath.empty()) return Fail("more than one output file");
    outPath = std::string(arg);
  }
  if (outPath.empty()) return Fail("no output file");

  try {
    if (targetBytes) recipe.entities = tav1::test::EntitiesForSize(recipe, *targetBytes);
    tav1::test::WriteDrawingFile(recipe, outPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "jwwgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
