/*
 * Turns the bytes of a ZIP-packed workbook into a rectangular grid of texts. ReadFirstSheet sorts
 * out the file kind and opens the archive, then ReadSheet parses one XML part after another, each
 * into a small handler that gathers state through Start, End and Text. The order counts: content
 * types name the workbook, its relationships and sheet list name the other parts, and the
 * worksheet needs finished styles and shared strings to turn a cell into text. A handler stops the
 * read by returning a reason. One budget and one over-limit flag run through all parts and decide
 * between too large and damaged.
 */
#include "workbook/sheet_reader.h"

#include <charconv>
#include <map>
#include <utility>

#include "workbook/cell_text.h"
#include "workbook/number_format.h"
#include "workbook/xml_stream.h"
#include "workbook/zip_archive.h"

namespace workbook {
namespace {

// A fault of the read: its kind and reason.
struct Fault {
  SheetFault kind;
  std::string reason;
};

// The whole text must be an unsigned 32-bit decimal: "12" gives 12, while "", "-1", "12a" and
// "4294967296" give nothing. The comparison of `end` is what refuses trailing characters, since
// from_chars stops at them without an error.
std::optional<uint32_t> ParseIndex(std::string_view text) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

bool IsTrue(std::string_view value) { return value == "1" || value == "true"; }

// The last segment of a relationship type ("…/relationships/worksheet" is "worksheet").
std::string_view TypeName(std::string_view type) {
  // Comparing only the last segment leaves the namespace in front of it out of the decision. A
  // type without a slash is its own name.
  const size_t slash = type.rfind('/');
  return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

// Keeps the trailing slash, so that a name can be appended directly: "xl/workbook.xml" gives
// "xl/", and a part at the root gives an empty folder.
std::string FolderOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target as a member name: absolute ("/xl/…") or relative to the folder of
// the part whose relationships name it, with "." and ".." taken out.
std::string ResolveTarget(const std::string& folder, std::string_view target) {
  // For folder "xl/" and target "../docs/./a.xml" the joined name is "xl/../docs/./a.xml": "xl" is
  // pushed, ".." pops it, "." is skipped, and "docs/a.xml" remains.
  std::string joined =
      target.starts_with('/') ? std::string(target.substr(1)) : folder + std::string(target);
  std::vector<std::string> segments;
  size_t start = 0;
  // The last segment sets `start` to size + 1, which ends the loop. A name that ends in a slash
  // gives one more, empty segment, which is skipped.
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    const std::string segment = joined.substr(start, slash - start);
    if (segment == "..") {
      // A ".." at the root is dropped, so the result cannot climb above the archive.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = slash + 1;
  }
  std::string resolved;
  for (const std::string& segment : segments) {
    if (!resolved.empty()) resolved += '/';
    resolved += segment;
  }
  return resolved;
}

// ---- The parts that lead to the first sheet.

// [Content_Types].xml: the workbook's main part.
class ContentTypes : public XmlHandler {
 public:
  std::optional<std::string> Start(std::string_view name,
                                   std::span<const XmlAttribute> attributes) override {
    if (name != "Override") return std::nullopt;
    const auto part = FindAttribute(attributes, "PartName");
    const auto type = FindAttribute(attributes, "ContentType");
    if (!part || !type) return std::nullopt;
    // The first workbook part wins. Part names are absolute, so "/xl/workbook.xml" becomes the
    // member name "xl/workbook.xml" and the empty folder plays no role.
    if (IsWorkbookContentType(*type) && !workbookPart) {
      workbookPart = ResolveTarget("", *part);
    }
    // Only noted here: ReadSheet looks at it when no readable workbook part was found, to give a
    // more helpful reason.
    if (IsBinaryWorkbookContentType(*type)) binary = true;
    return std::nullopt;
  }
  std::optional<std::string> End(std::string_view) override { return std::nullopt; }
  void Text(std::string_view) override {}

  std::optional<std::string> workbookPart;
  bool binary = false;
};

struct Relationship {
  std::string type;
  std::string target;  // resolved to a member name
};

// A part's relationships: id to type and member.
class Relationships : public XmlHandler {
 public:
  // `folder` is that of the part that owns the relationships, not that of the .rels member itself;
  // relative targets start from there.
  explicit Relationships(std::string folder) : m_folder(std::move(folder)) {}
  std::optional<std::string> Start(std::string_view name,
                                   std::span<const XmlAttribute> attributes) override {
    if (name != "Relationship") return std::nullopt;
    const auto id = FindAttribute(attributes, "Id");
    const auto type = FindAttribute(attributes, "Type");
    const auto target = FindAttribute(attributes, "Target");
    const auto mode = FindAttribute(attributes, "TargetMode");
    // An external target lies outside the archive and is no member name. Leaving it out means that
    // a sheet pointing to one is later reported as a missing relationship.
    if (!id || !type || !target || (mode && *mode == "External")) return std::nullopt;
    // emplace keeps the first entry when an id occurs twice.
    byId.emplace(std::string(*id),
                 Relationship{std::string(*type), ResolveTarget(m_folder, *target)});
    return std::nullopt;
  }
  std::optional<std::string> End(std::string_view) override { return std::nullopt; }
  void Text(std::string_view) override {}

  // The first relationship of a type ("styles", "sharedStrings").
  std::optional<std::string> TargetOfType(std::string_view typeName) const {
    // The map is ordered by id as text, so with several relationships of one type "rId10" is met
    // before "rId2", whatever their order in the part.
    for (const auto& [id, relationship] : byId) {
      if (TypeName(relationship.type) == typeName) return relationship.target;
    }
    return std::nullopt;
  }

  std::map<std::string, Relationship> byId;

 private:
  std::string m_folder;
};

// workbook.xml: the first sheet listed and the date system.
class WorkbookPart : public XmlHandler {
 public:
  std::optional<std::string> Start(std::string_view name,
                                   std::span<const XmlAttribute> attributes) override {
    if (name == "workbookPr") {
      if (const auto value = FindAttribute(attributes, "date1904")) date1904 = IsTrue(*value);
    } else if (name == "sheet" && !firstSheetId) {
      const auto id = FindAttribute(attributes, "id");  // r:id
      // Only the first sheet is held to this; once `firstSheetId` is set, later sheets are not
      // looked at.
      if (!id) return std::string("the workbook lists a sheet without its relationship");
      firstSheetId = std::string(*id);
      firstSheetName = std::string(FindAttribute(attributes, "name").value_or(""));
    }
    return std::nullopt;
  }
  std::optional<std::string> End(std::string_view) override { return std::nullopt; }
  void Text(std::string_view) override {}

  bool date1904 = false;
  std::optional<std::string> firstSheetId;
  std::string firstSheetName;
};

// styles.xml: each cell format's number format code.
class Styles : public XmlHandler {
 public:
  std::optional<std::string> Start(std::string_view name,
                                   std::span<const XmlAttribute> attributes) override {
    if (name == "numFmt") {
      const auto id = FindAttribute(attributes, "numFmtId");
      const auto code = FindAttribute(attributes, "formatCode");
      if (id && code) {
        // A repeated id takes the later code; an id that is not a number is passed over.
        if (const auto number = ParseIndex(*id)) m_codes[*number] = std::string(*code);
      }
    } else if (name == "cellXfs") {
      // Cells name a format by its position within cellXfs. Other lists, such as cellStyleXfs,
      // hold xf elements too, and counting those would shift every index.
      m_inCellFormats = true;
    } else if (name == "xf" && m_inCellFormats) {
      const auto id = FindAttribute(attributes, "numFmtId");
      // An entry is added even when the id is missing or unreadable, because skipping it would
      // give all later cell formats the number format of their neighbour.
      m_cellFormats.push_back(id ? ParseIndex(*id).value_or(0) : 0);
    }
    return std::nullopt;
  }
  std::optional<std::string> End(std::string_view name) override {
    if (name == "cellXfs") m_inCellFormats = false;
    return std::nullopt;
  }
  void Text(std::string_view) override {}

  // The number format of cell format `style` (General when it has none), each read once.
  const NumberFormat& FormatOf(uint32_t style) const {
    // Two steps lead from a cell to its format: with cellXfs ids 0, 14, 164, style 2 gives id 164,
    // whose code is then looked up. A style past the end falls back to id 0.
    const uint32_t id = style < m_cellFormats.size() ? m_cellFormats[style] : 0;
    auto known = m_formats.find(id);
    if (known == m_formats.end()) {
      std::string_view code = BuiltinNumberFormat(id).value_or("");
      // A code the workbook defines goes before the built-in one of the same id.
      if (const auto custom = m_codes.find(id); custom != m_codes.end()) code = custom->second;
      // Later insertions into a std::map do not move its elements, so references handed out
      // earlier stay valid as the cache grows.
      known = m_formats.emplace(id, NumberFormat(code)).first;
    }
    return known->second;
  }

 private:
  std::map<uint32_t, std::string> m_codes;
  // Filled by FormatOf although that is const, so concurrent calls on one object would need a
  // lock.
  mutable std::map<uint32_t, NumberFormat> m_formats;
  std::vector<uint32_t> m_cellFormats;
  bool m_inCellFormats = false;
};

// The text of an <si> or <is>: its <t> directly or in rich text runs <r>, without the
// phonetic guides <rPh> that Japanese Excel keeps beside it.
class StringText {
 public:
  void Start(std::string_view name) {
    // Counted before <t> is looked at, so a <t> inside <rPh> finds a depth above zero and its text
    // is not collected.
    if (name == "rPh") ++m_phonetic;
    if (name == "t" && m_phonetic == 0) m_inText = true;
  }
  void End(std::string_view name) {
    if (name == "rPh" && m_phonetic > 0) --m_phonetic;
    if (name == "t") m_inText = false;
  }
  void Text(std::string_view text) {
    if (m_inText) m_text.append(text);
  }
  std::string Take() {
    // Decoding waits until all pieces are joined, so an escape such as "_x000D_" that is split
    // between two Text calls is seen whole.
    std::string text = DecodeCellString(m_text);
    Clear();
    return text;
  }
  void Clear() {
    m_text.clear();
    m_inText = false;
    m_phonetic = 0;
  }

 private:
  std::string m_text;
  bool m_inText = false;
  int m_phonetic = 0;
};

// sharedStrings.xml: the strings that cells of type "s" name by index.
class SharedStrings : public XmlHandler {
 public:
  SharedStrings(const std::string& part, size_t maxCount, bool& overLimit)
      : m_part(part), m_maxCount(maxCount), m_overLimit(overLimit) {}
  std::optional<std::string> Start(std::string_view name, std::span<const XmlAttribute>) override {
    if (name == "si") {
      // Checked before the string is read: with a limit of 3, the fourth <si> stops the parse. The
      // flag makes ReadSheet report the reason as too large instead of damaged.
      if (strings.size() >= m_maxCount) {
        m_overLimit = true;
        return "\"" + m_part + "\" holds more than " + std::to_string(m_maxCount) + " strings";
      }
      m_inString = true;
    } else if (m_inString) {
      m_text.Start(name);
    }
    return std::nullopt;
  }
  std::optional<std::string> End(std::string_view name) override {
    if (name == "si" && m_inString) {
      // An empty string is stored as well, since cells count strings by position.
      strings.push_back(m_text.Take());
      m_inString = false;
    } else if (m_inString) {
      m_text.End(name);
    }
    return std::nullopt;
  }
  void Text(std::string_view text) override {
    if (m_inString) m_text.Text(text);
  }

  std::vector<std::string> strings;

 private:
  // A reference, so the name given to the constructor must outlive this object; a temporary would
  // dangle.
  const std::string& m_part;
  size_t m_maxCount;
  bool& m_overLimit;
  bool m_inString = false;
  StringText m_text;
};

// The position counts from zero: A1 is row 0, column 0.
struct PlacedCell {
  CellPosition position;
  std::string text;
};

// The worksheet: every cell that shows a text, where it stands.
class Worksheet : public XmlHandler {
 public:
  // Strings and styles are held by reference and looked up as each cell ends, so both parts must
  // be read completely before this one and outlive it.
  Worksheet(const std::vector<std::string>& strings, const Styles& styles, bool date1904,
            size_t maxCells, bool& overLimit)
      : m_strings(strings),
        m_styles(styles),
        m_date1904(date1904),
        m_maxCells(maxCells),
        m_overLimit(overLimit) {}

  std::optional<std::string> Start(std::string_view name,
                                   std::span<const XmlAttribute> attributes) override {
    // Inside a cell only <v> and <is> open a text to collect. A formula in <f> sets neither flag,
    // so its characters are dropped and the cached value beside it is what counts.
    if (m_inCell) {
      if (name == "v") {
        m_inValue = true;
      } else if (name == "is") {
        m_inInline = true;
      } else if (m_inInline) {
        m_inlineText.Start(name);
      }
      return std::nullopt;
    }
    if (name == "row") return StartRow(attributes);
    if (name == "c") return StartCell(attributes);
    return std::nullopt;
  }

  std::optional<std::string> End(std::string_view name) override {
    // The end of a row needs no work, because StartRow resets the column.
    if (!m_inCell) return std::nullopt;
    if (name == "c") return EndCell();
    if (name == "v") {
      m_inValue = false;
    } else if (name == "is") {
      m_inInline = false;
    } else if (m_inInline) {
      m_inlineText.End(name);
    }
    return std::nullopt;
  }

  void Text(std::string_view text) override {
    if (m_inValue) {
      // Appended, not assigned, as a value may arrive in several pieces.
      m_value.append(text);
    } else if (m_inInline) {
      m_inlineText.Text(text);
    }
  }

  std::vector<PlacedCell> cells;

 private:
  static std::string OutOfBounds(std::string_view reference) {
    return "the cell reference \"" + std::string(reference) +
           "\" is not a cell of a worksheet (columns A to XFD, rows 1 to 1048576)";
  }

  std::optional<std::string> StartRow(std::span<const XmlAttribute> attributes) {
    if (const auto number = FindAttribute(attributes, "r")) {
      const std::optional<uint32_t> row = ParseRowNumber(*number);
      if (!row)
        return "the row number \"" + std::string(*number) + "\" is not a row of a worksheet";
      m_row = *row;
    } else {
      // Rows without a number follow the one before.
      if (m_rowStarted && m_row + 1 >= kMaxRows) return std::string("the sheet has too many rows");
      // Rows count from zero here: after a row numbered 5 (index 4), a row without a number gets
      // index 5. The very first row without one gets 0.
      m_row = m_rowStarted ? m_row + 1 : 0;
    }
    m_rowStarted = true;
    m_nextColumn = 0;
    return std::nullopt;
  }

  std::optional<std::string> StartCell(std::span<const XmlAttribute> attributes) {
    if (const auto reference = FindAttribute(attributes, "r")) {
      const std::optional<CellPosition> position = ParseCellReference(*reference);
      if (!position) return OutOfBounds(*reference);
      // The cell's own reference decides both row and column, even if it disagrees with the row
      // element around it; `m_row` serves cells without a reference.
      m_position = *position;
    } else {
      // Cells without a reference follow the one before in their row.
      if (m_nextColumn >= kMaxColumns) return std::string("a row of the sheet has too many cells");
      m_position = {m_row, m_nextColumn};
    }
    // After C3 (column 2) a cell without a reference lands in column 3, which is D.
    m_nextColumn = m_position.column + 1;
    // A cell without a type is a number. Type, style and both text buffers are set anew here, so
    // nothing of the previous cell leaks into this one.
    m_type = std::string(FindAttribute(attributes, "t").value_or("n"));
    m_style = 0;
    if (const auto style = FindAttribute(attributes, "s")) m_style = ParseIndex(*style).value_or(0);
    m_value.clear();
    m_inlineText.Clear();
    m_inCell = true;
    return std::nullopt;
  }

  std::optional<std::string> EndCell() {
    m_inCell = m_inValue = m_inInline = false;
    std::string text;
    if (m_type == "s") {
      // A shared string cell without a value is an empty cell, not a fault.
      if (m_value.empty()) return std::nullopt;
      const std::optional<uint32_t> index = ParseIndex(m_value);
      // Valid indexes run from 0 to size - 1. In a workbook without a shared strings part the size
      // is 0, so any index fails with the reason below.
      if (!index || *index >= m_strings.size()) {
        return "cell " + CellName(m_position) + " names shared string \"" + m_value +
               "\", but the workbook has " + std::to_string(m_strings.size());
      }
      // Copied, not moved, because many cells can name the same string.
      text = m_strings[*index];
    } else if (m_type == "inlineStr") {
      text = m_inlineText.Take();
    } else if (m_type == "str") {
      text = DecodeCellString(m_value);
    } else if (m_type == "b") {
      text = m_value == "1" ? "TRUE" : m_value == "0" ? "FALSE" : m_value;
    } else if (m_type == "n" && !m_value.empty()) {
      double number = 0;
      const auto [end, error] =
          std::from_chars(m_value.data(), m_value.data() + m_value.size(), number);
      // The entire value must parse. Something like "1.5x", or a number beyond the range of
      // double, is kept as written instead of failing the sheet.
      if (error == std::errc() && end == m_value.data() + m_value.size()) {
        text = m_styles.FormatOf(m_style).Show(number, m_date1904);
      } else {
        text = m_value;
      }
    } else {
      text = m_value;  // "e" (#VALUE!), "d" (an ISO 8601 date), or a type of the future
    }
    // Cells that show nothing are dropped before the count, so blank cells that merely carry a
    // style neither use up the limit nor stretch the grid.
    if (text.empty()) return std::nullopt;
    if (cells.size() >= m_maxCells) {
      m_overLimit = true;
      return "the sheet has more than " + std::to_string(m_maxCells) + " cells";
    }
    cells.push_back({m_position, std::move(text)});
    return std::nullopt;
  }

  const std::vector<std::string>& m_strings;
  const Styles& m_styles;
  bool m_date1904;
  size_t m_maxCells;
  bool& m_overLimit;

  uint32_t m_row = 0;
  bool m_rowStarted = false;
  uint32_t m_nextColumn = 0;

  bool m_inCell = false;
  bool m_inValue = false;
  bool m_inInline = false;
  CellPosition m_position;
  std::string m_type;
  uint32_t m_style = 0;
  std::string m_value;
  StringText m_inlineText;
};

// The sheet, or why not. The workbook's own parts: damaged when they cannot be read.
std::optional<Fault> ReadSheet(ZipArchive& archive, const SheetLimits& limits, Sheet& sheet) {
  // One variable for all the parts, so that the limit covers their sum and not each part alone.
  uint64_t budget = limits.maxInflatedBytes;
  bool overLimit = false;  // set by the parts that count what they hold
  // A reason from reading a part: too large when a limit ran out, damaged otherwise.
  auto partFault = [&](std::string reason) {
    // Evaluated when a part fails, after the parse has had its chance to exhaust the budget or set
    // the flag. Either one turns the fault into too large.
    const bool large = archive.OverBudget() || overLimit;
    return Fault{large ? SheetFault::tooLarge : SheetFault::damaged, std::move(reason)};
  };

  ContentTypes types;
  if (auto failure = ParseXmlPart(archive, "[Content_Types].xml", budget, types)) {
    return partFault(std::move(*failure));
  }
  if (!types.workbookPart) {
    if (types.binary) {
      return Fault{SheetFault::notWorkbook,
                   "an Excel binary workbook (.xlsb), which cannot be read: save it as an Excel "
                   "workbook (.xlsx)"};
    }
    return Fault{SheetFault::notWorkbook, "a ZIP archive that holds no Excel workbook"};
  }
  const std::string workbookPart = *types.workbookPart;
  const std::string folder = FolderOf(workbookPart);

  Relationships relationships(folder);
  // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels"; for a workbook at the root it is
  // "_rels/workbook.xml.rels".
  const std::string relationshipsPart =
      folder + "_rels/" + workbookPart.substr(folder.size()) + ".rels";
  if (auto failure = ParseXmlPart(archive, relationshipsPart, budget, relationships)) {
    return partFault(std::move(*failure));
  }
  WorkbookPart workbook;
  if (auto failure = ParseXmlPart(archive, workbookPart, budget, workbook)) {
    return partFault(std::move(*failure));
  }
  if (!workbook.firstSheetId) {
    return Fault{SheetFault::damaged, "the workbook lists no sheet"};
  }
  // Set this early because the reasons below quote it. If one of them is returned, ReadFirstSheet
  // clears the sheet again.
  sheet.name = workbook.firstSheetName;
  const auto first = relationships.byId.find(*workbook.firstSheetId);
  if (first == relationships.byId.end()) {
    return Fault{SheetFault::damaged, "the workbook's first sheet (\"" + sheet.name +
                                          "\") has no part: relationship \"" +
                                          *workbook.firstSheetId + "\" is missing"};
  }
  // The workbook's list can also hold other kinds, such as a chartsheet, which have no cell grid.
  // The next worksheet is not tried instead; the user is told to reorder the sheets.
  if (TypeName(first->second.type) != "worksheet") {
    return Fault{SheetFault::notWorkbook,
                 "the workbook's first sheet (\"" + sheet.name + "\") is a " +
                     std::string(TypeName(first->second.type)) +
                     ", not a worksheet: move a worksheet with the table to the front"};
  }

  Styles styles;
  // Styles are optional. Without them FormatOf gives every number the format of id 0.
  if (const auto stylesPart = relationships.TargetOfType("styles")) {
    if (auto failure = ParseXmlPart(archive, *stylesPart, budget, styles)) {
      return partFault(std::move(*failure));
    }
  }
  const std::optional<std::string> stringsPart = relationships.TargetOfType("sharedStrings");
  // A named copy, because SharedStrings keeps a reference to it for its messages.
  const std::string stringsName = stringsPart.value_or("");
  SharedStrings strings(stringsName, limits.maxCells, overLimit);
  if (stringsPart) {
    if (auto failure = ParseXmlPart(archive, *stringsPart, budget, strings)) {
      return partFault(std::move(*failure));
    }
  }

  Worksheet worksheet(strings.strings, styles, workbook.date1904, limits.maxCells, overLimit);
  if (auto failure = ParseXmlPart(archive, first->second.target, budget, worksheet)) {
    return partFault(std::move(*failure));
  }

  // The grid: from A1 to the last row and column with a text.
  uint64_t rows = 0, columns = 0;
  // Positions count from zero, so the highest one plus 1 is the size. A sheet without texts leaves
  // both at 0 and yields an empty grid.
  for (const PlacedCell& cell : worksheet.cells) {
    rows = std::max<uint64_t>(rows, cell.position.row + 1);
    columns = std::max<uint64_t>(columns, cell.position.column + 1);
  }
  // Checked before the grid is allocated, since few cells can span a huge area: texts in just A1
  // and XFD1048576 would need 1048576 x 16384 = 17179869184 cells. That product also needs the
  // 64-bit type.
  if (rows * columns > limits.maxCells) {
    return Fault{SheetFault::tooLarge, "the sheet's cells span A1:" +
                                           CellName({static_cast<uint32_t>(rows - 1),
                                                     static_cast<uint32_t>(columns - 1)}) +
                                           " (" + std::to_string(rows * columns) +
                                           " cells), more than " + std::to_string(limits.maxCells)};
  }
  sheet.columns = static_cast<size_t>(columns);
  sheet.rows.assign(static_cast<size_t>(rows), std::vector<std::string>(sheet.columns));
  for (PlacedCell& cell : worksheet.cells) {
    // The grid was sized from these same positions, so both indexes are in range. If two cells
    // share a position, the later one wins.
    sheet.rows[cell.position.row][cell.position.column] = std::move(cell.text);
  }
  return std::nullopt;
}

}  // namespace

SheetReadResult ReadFirstSheet(std::string_view bytes, const SheetLimits& limits) {
  SheetReadResult result;
  result.kind = DetectFileKind(bytes);
  // Drops whatever was already filled in, but keeps `kind` so the caller can still tell what the
  // bytes were. It moves `result` out, so its value has to be returned at once.
  auto fail = [&](SheetFault fault, std::string reason) {
    result.sheet = {};
    result.fault = fault;
    result.error = std::move(reason);
    return std::move(result);
  };
  switch (result.kind) {
    case FileKind::excelWorkbook:
    case FileKind::otherZip:  // a damaged workbook says why below
      break;
    case FileKind::other:
      return fail(SheetFault::notWorkbook, "not an Excel workbook (.xlsx)");
    default:
      return fail(SheetFault::notWorkbook,
                  std::string(FileKindName(result.kind)) +
                      ", which cannot be read: save it as an Excel workbook (.xlsx)");
  }
  ZipArchive archive(bytes);
  if (archive.Error()) return fail(SheetFault::damaged, *archive.Error());
  // Asked before ReadSheet, where a missing part would come back as a parse failure: an ordinary
  // ZIP is thus reported as no workbook, not as a damaged one.
  if (!archive.Has("[Content_Types].xml")) {
    return fail(SheetFault::notWorkbook, "a ZIP archive that holds no Excel workbook");
  }
  // ReadSheet writes straight into `result.sheet` and may leave it half filled on a fault; `fail`
  // then resets it.
  if (std::optional<Fault> fault = ReadSheet(archive, limits, result.sheet)) {
    return fail(fault->kind, std::move(fault->reason));
  }
  return result;
}

}  // namespace workbook
