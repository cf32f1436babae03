/*
 * Reads a JSON table from parser events without building a document. An object opening in the
 * outer array clears the four slots, a key points m_key at one of them, the next scalar fills it,
 * and the closing brace checks the slots and adds the row. A handler that returns false stops the
 * parser, and it has stored the problem in the shared result before that.
 */
#include "memo/table_json.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

namespace tav1 {
namespace {

using Json = nlohmann::json;

// The parser's events, turned into rows. Depth 1 is inside the table's array, depth 2 inside
// one row's object; values nested deeper belong to keys that are not read.
class RowHandler {
 public:
  explicit RowHandler(TableReadResult& result) : m_result(result) {}

  // Only null passes true here. Booleans and numbers arrive without text and with false, which
  // Scalar refuses under a key that is read.
  bool null() { return Scalar(std::nullopt, true); }
  bool boolean(bool) { return Scalar(std::nullopt, false); }
  bool number_integer(Json::number_integer_t) { return Scalar(std::nullopt, false); }
  bool number_unsigned(Json::number_unsigned_t) { return Scalar(std::nullopt, false); }
  bool number_float(Json::number_float_t, const Json::string_t&) {
    return Scalar(std::nullopt, false);
  }
  bool string(Json::string_t& value) { return Scalar(std::move(value), false); }
  bool binary(Json::binary_t&) { return Scalar(std::nullopt, false); }

  bool start_object(size_t) { return StartContainer(true); }
  bool start_array(size_t) { return StartContainer(false); }
  bool end_object() {
    --m_depth;
    // In [{"path":"a"}] the bracket makes the depth 1 and the brace 2, so the closing brace
    // returns to 1 and ends the row. An object nested deeper ends at 2 or more and adds nothing.
    if (m_depth == 1) return EndRow();
    return true;
  }
  bool end_array() {
    --m_depth;
    return true;
  }
  bool key(Json::string_t& name) {
    if (m_depth != 2) return true;
    // Cleared first, so that the value of an unknown key finds no slot and is passed over.
    m_key = nullptr;
    if (name == "path") m_key = &m_path;
    if (name == "pathHex") m_key = &m_pathHex;
    if (name == "line1") m_key = &m_line1;
    if (name == "line2") m_key = &m_line2;
    m_keyName = name;
    return true;
  }
  bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& error) {
    TableProblem problem;
    problem.kind = TableProblem::jsonInvalid;
    // For invalid JSON the count carries the parser's position in the text.
    problem.count = position;
    // The parser's words without its own prefix ("[json.exception.parse_error.101] ").
    std::string words = error.what();
    if (const size_t end = words.find("] "); end != std::string::npos) words.erase(0, end + 2);
    problem.detail = std::move(words);
    m_result.problem = std::move(problem);
    return false;
  }

 private:
  bool Fail(TableProblem::Kind kind, const std::string& column = {}) {
    TableProblem problem;
    problem.kind = kind;
    problem.row = m_row;
    problem.column = column;
    m_result.problem = std::move(problem);
    return false;
  }

  bool StartContainer(bool object) {
    if (m_depth == 0 && object) return Fail(TableProblem::jsonObject);
    if (m_depth == 1) {
      // Counted before the type check, so that the problem names the offending element.
      ++m_row;
      if (!object) return Fail(TableProblem::jsonRowNotObject);
      // Without the resets a row that leaves out a key would take over the previous row's value.
      m_path.reset();
      m_pathHex.reset();
      m_line1.reset();
      m_line2.reset();
      m_key = nullptr;
    }
    // A container is refused only as the value of a key that is read. Under other keys the depth
    // grows past 2, where keys and scalars are ignored.
    if (m_depth == 2 && m_key != nullptr) return Fail(TableProblem::jsonNotString, m_keyName);
    ++m_depth;
    return true;
  }

  // A value that is no container: for the key before it when that key is read.
  bool Scalar(std::optional<std::string> text, bool isNull) {
    if (m_depth == 1) {
      ++m_row;
      return Fail(TableProblem::jsonRowNotObject);
    }
    if (m_depth != 2 || m_key == nullptr) return true;
    // Numbers are refused, not converted: "line1": 1 is a problem, "line1": "1" is not. A null
    // passes and clears the slot, so when a key is repeated its last value counts, even if that is
    // null.
    if (!text && !isNull) return Fail(TableProblem::jsonNotString, m_keyName);
    *m_key = std::move(text);
    m_key = nullptr;
    return true;
  }

  bool EndRow() {
    std::optional<std::string> hexPath;
    if (m_pathHex && !m_pathHex->empty()) {
      hexPath = BytesFromHex(*m_pathHex);
      if (!hexPath) return Fail(TableProblem::badPathHex, "pathHex");
    }
    // A filled pathHex wins over path; an empty or absent one falls back to it.
    const std::optional<std::string>& path = hexPath ? hexPath : m_path;
    if (!path) return Fail(TableProblem::jsonNoPath, "path");
    // Keeps an absent line apart from an empty string: the first stays without a value, the second
    // becomes an empty view.
    const auto view = [](const std::optional<std::string>& text) {
      return text ? std::optional<std::string_view>(*text) : std::nullopt;
    };
    if (std::optional<TableProblem> problem =
            CheckTableRow(m_row, *path, view(m_line1), view(m_line2))) {
      m_result.problem = std::move(problem);
      return false;
    }
    m_result.rows.Add(m_row, *path, view(m_line1), view(m_line2));
    return true;
  }

  TableReadResult& m_result;
  int m_depth = 0;
  size_t m_row = 0;
  std::optional<std::string> m_path;
  std::optional<std::string> m_pathHex;
  std::optional<std::string> m_line1;
  std::optional<std::string> m_line2;
  std::optional<std::string>* m_key = nullptr;  // where the next value goes, if it is read
  std::string m_keyName;
};

}  // namespace

TableReadResult ReadJsonTable(std::string_view text) {
  TableReadResult result;
  // Only an estimate: braces in strings or nested objects raise it without adding rows.
  result.rows.Reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '{')), text.size() / 2);
  RowHandler handler(result);
  Json::sax_parse(text.begin(), text.end(), &handler);
  // A problem in a late row also discards the good rows before it.
  if (result.problem) result.rows = TableRows();
  return result;
}

}  // namespace tav1
