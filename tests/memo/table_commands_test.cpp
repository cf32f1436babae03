// The commands that only rearrange the table, the running-number command and the grid logic
// of the form, on a table built in memory (no drawing is read).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memo/memo_commands.h"
#include "memo/memo_messages.h"
#include "tests/support/faulty_env.h"
#include "tests/support/recording_window.h"

namespace tav1 {
namespace {

constexpr Mark kUnchanged = Mark::unchanged;
constexpr Mark kChanged = Mark::changed;
constexpr Mark kDone = Mark::done;
constexpr Mark kFailed = Mark::failed;

// Members are initialised in the order they are declared, so files and window must stay above the
// doc and commands built on them. Table, window and commands are shared by all cases of one test,
// which is why the loops reset them before each case.
class TableCommandsTest : public ::testing::Test {
 protected:
  // Rows named r0, r1, ... with marks that differ from row to row, so that a row that moves
  // can be told by all its strings.
  void FillTable(int n) {
    // The first mark changes with every row and the second with every fourth, so the pair repeats
    // only after 16 rows. Row 7, for example, gets failed and changed, and row 8 gets unchanged
    // and done. The typing test relies on row 7 starting as failed.
    const Mark marks[] = {kUnchanged, kChanged, kDone, kFailed};
    for (int i = 0; i < n; ++i) {
      MemoEntry row;
      row.fileName = DrawingPath("r" + std::to_string(i) + ".jww");
      row.folder = DrawingPath("/plans/");
      row.path = DrawingPath(row.folder.Utf8() + row.fileName.Utf8());
      row.memo = SjisText("memo " + std::to_string(i));
      row.line1 = SjisText("one " + std::to_string(i));
      row.line2 = SjisText("two " + std::to_string(i));
      row.mark1 = marks[i % 4];
      row.mark2 = marks[(i / 4) % 4];
      // Rows are appended, so the table must be empty beforehand for row i to stand at index i.
      doc.entries.push_back(row);
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const MemoEntry& row : doc.entries) names.push_back(row.fileName.Utf8());
    return names;
  }
  static std::vector<std::string> NamesOf(std::vector<int> order) {
    std::vector<std::string> names;
    for (int i : order) names.push_back("r" + std::to_string(i) + ".jww");
    return names;
  }

  // Nothing here reads or writes a file: every call would be counted.
  test::FaultyEnv files{platform::Env::Native()};
  test::RecordingWindow window;
  CTav1Doc doc{files};
  MemoCommands commands{doc, window};
};

// The row to delete is topIndex plus the selected grid row: with topIndex 2 and grid row 1, r3
// goes. A sum past the end, such as 1 + 8 in a table of nine, deletes nothing and redraws nothing.
TEST_F(TableCommandsTest, DeleteRemovesTheSelectedRowOrNothing) {
  const struct {
    const char* name;
    int rows;
    int topIndex;
    int selected;
    std::vector<int> remaining;
  } cases[] = {
      {"row 5 of 8", 8, 0, 5, {0, 1, 2, 3, 4, 6, 7}},
      {"first row", 3, 0, 0, {1, 2}},
      {"scrolled grid", 12, 2, 1, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"last row, grid scrolled to the end", 9, 1, 7, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"nothing selected", 3, 0, -1, {0, 1, 2}},
      {"empty grid row", 3, 0, 5, {0, 1, 2}},
      {"empty grid row after the end", 9, 1, 8, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc.entries.clear();
    FillTable(c.rows);
    const std::vector<MemoEntry> before = doc.entries;
    commands.topIndex = c.topIndex;
    window.selectedRow = c.selected;
    window.refreshCount = 0;

    commands.OnDelete();

    EXPECT_EQ(Names(), NamesOf(c.remaining));
    for (const MemoEntry& row : doc.entries) {  // every remaining row keeps all its strings
      // The name gives the row's original index: substr(1) drops the "r" and stoi stops at the
      // dot, so "r12.jww" gives 12. This finds the old row wherever the delete has shifted it.
      const int index = std::stoi(row.fileName.Utf8().substr(1));
      EXPECT_EQ(row, before[index]);
    }
    EXPECT_EQ(commands.topIndex, c.topIndex);  // unchanged, even past the new end
    const bool deleted = static_cast<int>(c.remaining.size()) < c.rows;
    EXPECT_EQ(window.refreshCount, deleted ? 1 : 0);
  }
}

// The grid has rows 0 to 9. Within it, a move changes the selected grid row and leaves topIndex
// alone. At an edge the selection stays and topIndex moves by one: from grid row 9 with topIndex
// 0, table row 9 goes to 10, which is grid row 9 again once topIndex is 1.
TEST_F(TableCommandsTest, MovesKeepTheMovedRowSelectedAndScrollAtTheGridsEdges) {
  enum Direction { up, down };
  const struct {
    const char* name;
    Direction direction;
    int rows;
    int topIndex;
    int selected;
    std::vector<int> order;  // empty: nothing may change
    int topIndexAfter;
    std::vector<int> scrolls;
    // Read only when order is not empty; the -1 in the other cases is a filler.
    int selectedAfter;
  } cases[] = {
      {"down in the middle", down, 5, 0, 1, {0, 2, 1, 3, 4}, 0, {}, 2},
      {"down from grid row 9 scrolls",
       down,
       12,
       0,
       9,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 11},
       1,
       {1},
       9},
      {"down from grid row 9 of a scrolled grid",
       down,
       13,
       2,
       9,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11},
       3,
       {3},
       9},
      {"down on the last row", down, 5, 0, 4, {}, 0, {}, -1},
      {"down on an empty grid row", down, 5, 0, 7, {}, 0, {}, -1},
      {"down with nothing selected", down, 5, 0, -1, {}, 0, {}, -1},
      {"up in the middle", up, 5, 0, 4, {0, 1, 2, 4, 3}, 0, {}, 3},
      {"up from grid row 0 scrolls",
       up,
       15,
       3,
       0,
       {0, 1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
       2,
       {2},
       0},
      {"up on the first row", up, 5, 0, 0, {}, 0, {}, -1},
      {"up on an empty grid row", up, 5, 0, 6, {}, 0, {}, -1},
      {"up with nothing selected", up, 5, 0, -1, {}, 0, {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc.entries.clear();
    FillTable(c.rows);
    const std::vector<MemoEntry> before = doc.entries;
    commands.topIndex = c.topIndex;
    // Assigning resets the recorder in place. The commands were built on this very object, so they
    // go on reporting to it.
    window = test::RecordingWindow();
    window.selectedRow = c.selected;

    c.direction == up ? commands.OnMoveUp() : commands.OnMoveDown();

    if (c.order.empty()) {
      EXPECT_EQ(doc.entries, before);
      EXPECT_EQ(window.refreshCount, 0);
      EXPECT_TRUE(window.selectCalls.empty());
      EXPECT_EQ(window.selectedRow, c.selected);
    } else {
      EXPECT_EQ(Names(), NamesOf(c.order));
      // order[i] is the old index of the row now at i, so whole rows are compared with their
      // copies from before the move.
      for (size_t i = 0; i < doc.entries.size(); ++i) {  // marks and lines move with the row
        EXPECT_EQ(doc.entries[i], before[c.order[i]]);
      }
      EXPECT_EQ(window.refreshCount, 1);
      EXPECT_EQ(window.selectCalls, std::vector<int>{c.selectedAfter});
      // The selected grid row shows the moved row.
      const int moved = c.topIndex + c.selected;
      // The lookup uses the new topIndex and the new selection, while moved was worked out from
      // the old ones. Agreement shows that scroll and selection fit together. The null check has
      // to come first, as the next line dereferences the result.
      ASSERT_NE(commands.RowAtGrid(window.selectedRow), nullptr);
      EXPECT_EQ(*commands.RowAtGrid(window.selectedRow), before[moved]);
    }
    EXPECT_EQ(commands.topIndex, c.topIndexAfter);
    EXPECT_EQ(window.scrollPositions, c.scrolls);
  }
}

TEST_F(TableCommandsTest, ClearAllEmptiesBothTablesAndResetsTheForm) {
  FillTable(12);
  doc.pending.resize(2);
  commands.topIndex = 4;
  commands.startNumber = 30;
  // This refresh takes the folder from row 0, so there is a remembered folder for the clear to
  // keep. Its redraw is then taken off the count, leaving only the one made by the clear.
  commands.RefreshGrid();
  ASSERT_EQ(commands.selectedFolder, DrawingPath("/plans/"));
  window.refreshCount = 0;

  commands.OnClearAll();

  EXPECT_TRUE(doc.entries.empty());
  EXPECT_TRUE(doc.pending.empty());
  EXPECT_EQ(commands.topIndex, 0);
  EXPECT_EQ(commands.startNumber, 1);
  EXPECT_EQ(commands.ScrollMaximum(), 0);
  EXPECT_EQ(window.scrollPositions, std::vector<int>{0});
  EXPECT_EQ(window.refreshCount, 1);
  // The chooser still opens where the user was.
  EXPECT_EQ(commands.selectedFolder, DrawingPath("/plans/"));
}

// A start text that reads as zero draws a complaint but does not stop the command: "0" with three
// rows still gives N0, N1 and N2. The grid is refreshed even when the table is empty.
TEST_F(TableCommandsTest, NumberingTakesTheStartFieldAndRefreshes) {
  const struct {
    const char* name;
    std::string startText;
    int rows;
    int32_t startNumber;
    bool complains;
  } cases[] = {
      {"plain number", "5", 3, 5, false},
      {"number followed by letters", "12abc", 2, 12, false},
      {"leading spaces", "  7", 2, 7, false},
      {"zeros in front keep no width in the form", "007", 2, 7, false},
      {"zero", "0", 3, 0, true},
      {"full-width digits", "\x82\x50\x82\x51", 2, 0, true},
      {"empty table", "3", 0, 3, false},
      {"empty table, empty text", "", 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc.entries.clear();
    FillTable(c.rows);
    // The running number replaces "%%" at its natural width, so a start of "007" turns the two
    // rows into N7 and N8.
    for (MemoEntry& row : doc.entries) row.line1 = SjisText("N%%");
    window = test::RecordingWindow();
    window.startText = SjisText(c.startText);

    commands.OnNumbering();

    EXPECT_EQ(commands.startNumber, c.startNumber);
    for (int i = 0; i < c.rows; ++i) {
      EXPECT_EQ(doc.entries[i].line1, SjisText("N" + std::to_string(c.startNumber + i)));
      EXPECT_EQ(doc.entries[i].mark1, kChanged);
    }
    EXPECT_EQ(window.messages, c.complains ? std::vector<std::string>{std::string(kMsgNotAnInteger)}
                                           : std::vector<std::string>{});
    EXPECT_EQ(window.refreshCount, 1);
  }
}

// The request to choose files comes before any file access, which the call count of zero proves.
TEST_F(TableCommandsTest, ExecuteOnAnEmptyTableOnlyAsksForFiles) {
  commands.OnExecute();
  EXPECT_EQ(window.messages, std::vector<std::string>{std::string(kMsgChooseFiles)});
  EXPECT_EQ(window.refreshCount, 0);
  EXPECT_EQ(files.Calls(), 0u);
}

// An empty table must not wipe the remembered folder, so the first refresh keeps "/earlier/". Both
// refreshes redraw, with or without rows.
TEST_F(TableCommandsTest, RefreshTakesTheFolderOfRowZeroOnlyWhenThereIsOne) {
  commands.selectedFolder = DrawingPath("/earlier/");
  commands.RefreshGrid();
  EXPECT_EQ(commands.selectedFolder, DrawingPath("/earlier/"));
  FillTable(1);
  commands.RefreshGrid();
  EXPECT_EQ(commands.selectedFolder, DrawingPath("/plans/"));
  EXPECT_EQ(window.refreshCount, 2);
}

// The maximum is the number of rows less eight, and never below zero: 20 rows give 12, and 8 or
// fewer give 0. Since the grid has ten rows, its last two are empty when it is scrolled to the
// end.
TEST_F(TableCommandsTest, ScrollRangeEndsEightRowsBeforeTheEnd) {
  const struct {
    int rows;
    int maximum;
  } cases[] = {{0, 0}, {1, 0}, {8, 0}, {9, 1}, {10, 2}, {20, 12}};
  for (const auto& c : cases) {
    doc.entries.clear();
    FillTable(c.rows);
    EXPECT_EQ(commands.ScrollMaximum(), c.maximum) << c.rows << " rows";
  }
}

TEST_F(TableCommandsTest, ScrollingShowsTheTableFromTheNewTopRow) {
  FillTable(9);
  commands.ScrollTo(1);
  EXPECT_EQ(commands.topIndex, 1);
  EXPECT_EQ(window.refreshCount, 1);
  EXPECT_TRUE(window.scrollPositions.empty());  // the scroll bar already stands there
  // With nine rows and topIndex 1, grid rows 0 to 7 show r1 to r8. Grid rows 8 and 9 have no table
  // row behind them, and -1 and 10 lie outside the grid; all four give null.
  for (int r = 0; r < 8; ++r) {
    ASSERT_NE(commands.RowAtGrid(r), nullptr);
    EXPECT_EQ(commands.RowAtGrid(r)->fileName, DrawingPath("r" + std::to_string(r + 1) + ".jww"));
  }
  EXPECT_EQ(commands.RowAtGrid(8), nullptr);
  EXPECT_EQ(commands.RowAtGrid(9), nullptr);
  EXPECT_EQ(commands.RowAtGrid(-1), nullptr);
  EXPECT_EQ(commands.RowAtGrid(10), nullptr);

  // Out of range: clamped, and the scroll bar is told where the grid really stands.
  commands.ScrollTo(5);
  // Nine rows allow only positions 0 and 1, so 5 becomes 1 and -2 becomes 0. Unlike the scroll to
  // 1 above, which was in range, each of these sends its corrected position to the scroll bar.
  EXPECT_EQ(commands.topIndex, 1);
  commands.ScrollTo(-2);
  EXPECT_EQ(commands.topIndex, 0);
  EXPECT_EQ(window.scrollPositions, (std::vector<int>{1, 0}));
}

TEST_F(TableCommandsTest, TypingStoresTheLineOfTheRowBehindTheGridRow) {
  FillTable(12);
  commands.topIndex = 5;
  const std::vector<MemoEntry> before = doc.entries;

  // Grid row 3 with topIndex 5 is table row 8. Its second mark was done, and typing turns it to
  // changed; the first line and its mark stay as they were.
  EXPECT_TRUE(commands.SetLineFromUser(3, 2, SjisText("typed \x95\x5C")));

  std::vector<MemoEntry> expected = before;
  expected[8].line2 = SjisText("typed \x95\x5C");
  expected[8].mark2 = kChanged;
  EXPECT_EQ(doc.entries, expected);

  // Line 1 of a row marked "×" becomes "■" like any other.
  ASSERT_EQ(doc.entries[7].mark1, kFailed);
  // Empty text is an edit too: it clears the line and marks it changed.
  EXPECT_TRUE(commands.SetLineFromUser(2, 1, SjisText()));
  EXPECT_EQ(doc.entries[7].line1, SjisText());
  EXPECT_EQ(doc.entries[7].mark1, kChanged);

  // Grid rows without a table row, and lines that do not exist, change nothing.
  expected = doc.entries;
  EXPECT_FALSE(commands.SetLineFromUser(7, 1, SjisText("x")));  // row 12 does not exist
  EXPECT_FALSE(commands.SetLineFromUser(9, 2, SjisText("x")));
  EXPECT_FALSE(commands.SetLineFromUser(0, 3, SjisText("x")));
  // The grid row has to be checked before topIndex is added: -1 + 5 would otherwise reach row 4,
  // which exists.
  EXPECT_FALSE(commands.SetLineFromUser(-1, 1, SjisText("x")));
  EXPECT_EQ(doc.entries, expected);
  EXPECT_EQ(window.refreshCount, 0);  // typing redraws nothing
}

// Every scroll action sets the bar and the grid's top row and redraws, also where the bar
// cannot move: so a top row left past the range by a delete comes back within it.
TEST_F(TableCommandsTest, EveryScrollActionClampsSetsTheTopRowAndRedraws) {
  const struct {
    const char* name;
    // The bar's position is given apart from topIndex because the two can differ after a delete.
    // Steps start from the bar: with eight rows, topIndex 1 and the bar at 0, a line up ends at 0.
    int rows, topIndex, barPosition;
    ScrollAction action;
    // Counts only for the thumb action. With 12 rows the range is 0 to 4, so a thumb at 9 ends at
    // 4.
    int thumb;
    int expectedTop;
  } cases[] = {
      {"line up", 12, 2, 2, ScrollAction::lineUp, 0, 1},
      {"line down", 12, 2, 2, ScrollAction::lineDown, 0, 3},
      {"page up is a row", 12, 2, 2, ScrollAction::pageUp, 0, 1},
      {"page down is a row", 12, 2, 2, ScrollAction::pageDown, 0, 3},
      {"thumb", 12, 2, 2, ScrollAction::thumb, 4, 4},
      {"thumb past the end", 12, 2, 2, ScrollAction::thumb, 9, 4},
      {"top", 12, 2, 2, ScrollAction::top, 0, 0},
      {"bottom", 12, 2, 2, ScrollAction::bottom, 0, 4},
      {"end of a scroll", 12, 2, 2, ScrollAction::other, 0, 2},
      {"line down at the end", 12, 4, 4, ScrollAction::lineDown, 0, 4},
      {"line up at the start", 12, 0, 0, ScrollAction::lineUp, 0, 0},
      // Nine rows scrolled by one, then a row deleted: eight rows, range 0..0, the bar at 0,
      // the grid still from row 1 on. Any action shows row 0 again.
      {"after a delete: line up", 8, 1, 0, ScrollAction::lineUp, 0, 0},
      {"after a delete: line down", 8, 1, 0, ScrollAction::lineDown, 0, 0},
      {"after a delete: page down", 8, 1, 0, ScrollAction::pageDown, 0, 0},
      {"after a delete: thumb", 8, 1, 0, ScrollAction::thumb, 0, 0},
      {"after a delete: end of a scroll", 8, 1, 0, ScrollAction::other, 0, 0},
      {"a bar past its range is taken at its end", 12, 7, 7, ScrollAction::lineUp, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc.entries.clear();
    FillTable(c.rows);
    commands.topIndex = c.topIndex;
    window.scrollPositions.clear();
    window.refreshCount = 0;

    commands.OnVScroll(c.action, c.barPosition, c.thumb);

    EXPECT_EQ(commands.topIndex, c.expectedTop);
    // Exactly one position is sent for an action, even when the bar was already there.
    EXPECT_EQ(window.scrollPositions, std::vector<int>{c.expectedTop});
    EXPECT_EQ(window.refreshCount, 1);
    // Row numbers in the snapshot count from one, so the first grid row shows topIndex + 1.
    EXPECT_EQ(commands.Snapshot().rows[0].rowNumber, c.expectedTop + 1);
  }
}

}  // namespace
}  // namespace tav1
