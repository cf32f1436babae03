// The text logic of the memo on arbitrary bytes: the split at CR LF and the join of the two
// edited lines, the general splitter, the running numbers, the start-number parser, the
// path split and the natural file-name order. Each property that fails aborts.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "memo/memo_entry.h"
#include "memo/memo_lines.h"
#include "memo/message_sink.h"
#include "memo/path_split.h"
#include "memo/running_numbers.h"
#include "memo/str_split.h"

namespace {

// Aborting, not returning, is what makes libFuzzer keep the input as a failure. The condition is
// worked out before the call, so it must not read out of range when an earlier property has
// failed.
void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

class CountingSink : public tav1::MessageSink {
 public:
  void ShowMessage(const std::string&) override { ++shown; }
  int shown = 0;
};

// Counts from left to right, going on after the end of each match: "%%%" holds one "%%", not two.
// The pattern must not be empty: the search would then find the same place forever, so
// CheckSplitter returns before it gets here with an empty separator.
size_t CountNonOverlapping(const std::string& text, const std::string& pattern) {
  size_t count = 0;
  for (auto at = text.find(pattern); at != std::string::npos;
       at = text.find(pattern, at + pattern.size())) {
    ++count;
  }
  return count;
}

// A line as the grid can hold it: no CR LF inside.
std::string AsGridLine(std::string text) {
  // Removing one CR LF can join a CR before it with an LF after it: look again from there.
  for (auto at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at > 0 ? at - 1 : 0)) {
    // With CR CR LF LF the match is at 1; erasing it leaves CR LF at 0, which a search going on
    // from 1 would miss.
    text.erase(at, 2);
  }
  return text;
}

void CheckMemoLines(const std::string& memo, const std::string& typed1, const std::string& typed2) {
  // Fuzzed bytes are Shift_JIS text as far as the memo logic is concerned: it never decodes them.
  const tav1::SjisText sjisMemo(memo);
  const tav1::MemoLines split = tav1::SplitMemo(sjisMemo);
  // The lines' bytes, to compare with the memo's.
  const tav1::Utf8MemoLines lines{split.line1.Bytes(), split.line2.Bytes()};
  Require(lines.line1.find("\r\n") == std::string::npos, "line 1 holds no CR LF");
  Require(lines.line2.find("\r\n") == std::string::npos, "line 2 holds no CR LF");
  const auto first = memo.find("\r\n");
  if (first == std::string::npos) {
    Require(lines.line1 == memo && lines.line2.empty(), "a memo without CR LF is line 1");
  } else {
    Require(memo.compare(0, first, lines.line1) == 0, "line 1 is the memo up to CR LF");
    Require(memo.compare(first + 2, lines.line2.size(), lines.line2) == 0,
            "line 2 follows the first CR LF");
  }

  // Joining what was read gives the memo back when it has at least one CR LF.
  if (first != std::string::npos) {
    // A memo without CR LF is left out because the join puts one between the lines: "A" would come
    // back as "A" CR LF.
    Require(tav1::JoinMemo(split.line1, split.line2, sjisMemo) == sjisMemo,
            "joining the unedited lines restores the memo");
  }

  // Edited lines read back as typed, and the lines after the second are kept.
  const std::string line1 = AsGridLine(typed1);
  const std::string line2 = AsGridLine(typed2);
  const tav1::SjisText sjisJoined =
      tav1::JoinMemo(tav1::SjisText(line1), tav1::SjisText(line2), sjisMemo);
  const std::string& joined = sjisJoined.Bytes();
  const tav1::MemoLines reread = tav1::SplitMemo(sjisJoined);
  Require(reread.line1.Bytes() == line1 && reread.line2.Bytes() == line2,
          "joined lines split back as typed");
  // The tail keeps its leading CR LF. For the memo A CR LF B CR LF C, first is 1 and second is 4,
  // so the tail is CR LF C, and typing X and Y must give X CR LF Y CR LF C.
  const auto second = first == std::string::npos ? first : memo.find("\r\n", first + 2);
  const std::string tail = second == std::string::npos ? "" : memo.substr(second);
  Require(joined == line1 + "\r\n" + line2 + tail, "join is line 1, CR LF, line 2, old tail");
}

void CheckSplitter(const std::string& text, const std::string& separator) {
  tav1::CStrSplit split;
  const int found = split.Split(text, separator);
  // Checked before the count is used as an index into the parts.
  Require(found >= 0 && found <= tav1::CStrSplit::kMaxParts, "separator count in range");
  if (separator.empty()) {
    Require(found == 0 && split.parts[0] == text, "an empty separator is never found");
    return;
  }
  // The count is of separators, so one part more than that is in use: "a,b,c" split at "," gives 2
  // and the parts a, b and c. At the limit no part is left for the text after the last counted
  // separator, and only the front of the text can be compared.
  std::string rebuilt;
  for (int j = 0; j < found; ++j) rebuilt += split.parts[j] + separator;
  if (found < tav1::CStrSplit::kMaxParts) {
    rebuilt += split.parts[found];
    Require(rebuilt == text, "parts and separators rebuild the text");
    for (int j = found + 1; j < tav1::CStrSplit::kMaxParts; ++j) {
      Require(split.parts[j].empty(), "parts after the last are empty");
    }
  } else {
    Require(text.compare(0, rebuilt.size(), rebuilt) == 0, "twenty parts are a prefix");
  }
  // Rebuilding alone would not show a splitter that stops too early: a count of 0 with the whole
  // text in the first part rebuilds the text too.
  Require(static_cast<size_t>(found) ==
              std::min<size_t>(CountNonOverlapping(text, separator), tav1::CStrSplit::kMaxParts),
          "every occurrence is consumed, up to twenty");
}

void CheckRunningNumbers(FuzzedDataProvider& input) {
  const int32_t start = input.ConsumeIntegral<int32_t>();
  const size_t rows = input.ConsumeIntegralInRange<size_t>(0, 8);
  std::vector<tav1::MemoEntry> entries(rows);
  std::vector<tav1::MemoEntry> before;
  for (auto& row : entries) {
    row.line1 = tav1::SjisText(input.ConsumeRandomLengthString(64));
    row.line2 = tav1::SjisText(input.ConsumeRandomLengthString(64));
    // Neither mark is the one numbering sets, and the two differ, so a line marked without cause
    // shows up, as does a mark taken from the other line.
    row.mark1 = tav1::Mark::unchanged;
    row.mark2 = tav1::Mark::done;
  }
  // NumberRows works in place, so the old lines and marks have to be copied first.
  before = entries;
  tav1::NumberRows(entries, start);
  for (size_t i = 0; i < rows; ++i) {
    // Added in 64 bits: a start of 2147483647 gives the second row 2147483648, where 32 bits would
    // overflow.
    const std::string number = tav1::CStrSplit::IntToText(int64_t{start} + int64_t(i));
    // A percent sign in the number could pair with one beside it and form a new placeholder.
    Require(number.find('%') == std::string::npos, "a number holds no percent sign");
    for (int line = 0; line < 2; ++line) {
      const std::string& old = (line == 0 ? before[i].line1 : before[i].line2).Bytes();
      const std::string& now = (line == 0 ? entries[i].line1 : entries[i].line2).Bytes();
      const tav1::Mark mark = line == 0 ? entries[i].mark1 : entries[i].mark2;
      const tav1::Mark oldMark = line == 0 ? before[i].mark1 : before[i].mark2;
      const size_t placeholders = CountNonOverlapping(old, "%%");
      Require(now.find("%%") == std::string::npos, "no placeholder survives");
      // With the number 7, "a%%b" goes from 4 bytes to 4 + 1 - 2 = 3. An odd percent sign stays:
      // "%%%" becomes "7%".
      Require(now.size() == old.size() + placeholders * number.size() - 2 * placeholders,
              "each placeholder becomes the row's number");
      Require(placeholders > 0 ? mark == tav1::Mark::changed : mark == oldMark,
              "only a line with a placeholder is marked changed");
    }
  }
  // The decimal text reads back as the same number.
  CountingSink sink;
  const std::string text = tav1::CStrSplit::IntToText(start);
  Require(tav1::CStrSplit::TextToInt(text, sink) == start, "number text reads back");
  Require(sink.shown == (start == 0 ? 1 : 0), "only zero is told to the user");
}

void CheckStartText(const std::string& text) {
  CountingSink sink;
  const int32_t value = tav1::CStrSplit::TextToInt(text, sink);
  // The text is arbitrary, so no value can be expected, only that value and message agree. A
  // second message for the same text fails too.
  Require(sink.shown == (value == 0 ? 1 : 0), "the message comes with zero, and only then");
}

void CheckPathSplit(const std::string& path) {
  tav1::MemoEntry row;
  row.path = tav1::DrawingPath(path);
  // The separator is passed in, so the check is the same on a system whose own paths use another
  // one.
  tav1::SplitPathAt(row, '\\');
  const std::string& folder = row.folder.Utf8();
  Require(folder + row.fileName.Utf8() == path, "folder and file name rebuild the path");
  Require(folder.empty() || folder.back() == '\\', "a folder ends with the separator");
  const auto at = tav1::FindLastSeparator(path, '\\');
  // The two checks before this would also pass a split at an earlier separator. In "C:\a\b.jww"
  // the last one is at 4, so the folder must be the 5 bytes "C:\a\".
  Require(at == std::string::npos ? folder.empty() : at + 1 == folder.size(),
          "the folder ends at the last separator");
}

void CheckNaturalOrder(const std::string& a, const std::string& b, const std::string& c) {
  using tav1::NaturalLess;
  Require(!NaturalLess(a, a), "the order is irreflexive");
  Require(!(NaturalLess(a, b) && NaturalLess(b, a)), "the order is asymmetric");
  // Names that differ only in how a number is written, such as "a1" and "a01", must still come in
  // a fixed order; sorting could otherwise leave them either way round.
  Require(a == b || NaturalLess(a, b) || NaturalLess(b, a), "the order is total");
  if (NaturalLess(a, b) && NaturalLess(b, c)) Require(NaturalLess(a, c), "the order is transitive");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The order of the calls that take from the input decides which bytes reach which check;
  // changing it gives saved inputs another meaning. Once the bytes run out, strings come back
  // empty and numbers as the lowest of their range, so short inputs still run every check.
  FuzzedDataProvider input(data, size);
  const std::string memo = input.ConsumeRandomLengthString(512);
  const std::string typed1 = input.ConsumeRandomLengthString(128);
  const std::string typed2 = input.ConsumeRandomLengthString(128);
  CheckMemoLines(memo, typed1, typed2);
  // A short separator is more likely to occur in the memo. It is empty when the first typed line
  // is.
  CheckSplitter(memo, typed1.substr(0, 4));
  CheckStartText(typed1);
  CheckPathSplit(memo);
  CheckNaturalOrder(typed1, typed2, input.ConsumeRandomLengthString(64));
  CheckRunningNumbers(input);
  return 0;
}
