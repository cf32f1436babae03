// "tav1 FILE...": the named files, made absolute, reach the table through the add command's
// folder rule, refusals and messages.
#include <QDir>

#include "app/command_line.h"
#include "memo/memo_messages.h"
#include "tests/app/form_fixture.h"

namespace tav1::test {
namespace {

// The base folder is passed in as an argument, so the expected paths don't depend on where the
// test is run.
TEST(CommandLineTest, NamesEveryFileMadeAbsoluteInTheGivenOrder) {
  struct Case {
    const char* name;
    QStringList arguments;
    std::vector<std::string> paths;
  };
  // Dot segments are folded away: "../c.jww" against /work/plans gives /work/c.jww, and
  // "./sub/../b.Jww" loses its sub. The case of the suffix is kept. "--verbose" counts as a file
  // name, not as an option.
  const Case cases[] = {
      {"none", {}, {}},
      {"absolute_kept",
       {QStringLiteral("/d/b.jww"), QStringLiteral("/d/a.JWW")},
       {"/d/b.jww", "/d/a.JWW"}},
      {"relative_against_the_current_folder",
       {QStringLiteral("a.jww"), QStringLiteral("./sub/../b.Jww"), QStringLiteral("../c.jww")},
       {"/work/plans/a.jww", "/work/plans/b.Jww", "/work/c.jww"}},
      {"japanese_names_in_the_locales_encoding",
       {QString::fromUtf8("図面/図1.jww")},
       {"/work/plans/図面/図1.jww"}},
      {"other_names_kept_for_the_add_command_to_refuse_empty_ones_dropped",
       {QStringLiteral("notes.txt"), QString(), QStringLiteral("--verbose")},
       {"/work/plans/notes.txt", "/work/plans/--verbose"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FilesFromArguments(c.arguments, QStringLiteral("/work/plans")), c.paths);
  }
}

TEST_F(FormTest, FilesNamedOnTheCommandLineAreAddedAsChosenFilesAre) {
  MakeDrawing("b.jww", "B1\r\nB2");
  MakeDrawing("a.jww", "A1");
  // The name ends in .jww, so this refusal has to come from the content.
  TempDir::WriteBytes(dir.PathOf("broken.jww"), "JwwData.");
  TempDir::WriteBytes(dir.PathOf("notes.txt"), "text");
  const QString folder = QString::fromStdString(dir.Folder());

  // b.jww is given before a.jww, and the refused names stand between them, so the checks below
  // show both the sorting and that a refusal doesn't stop the files after it.
  View().AddDroppedPaths(FilesFromArguments(
      {QStringLiteral("b.jww"), QStringLiteral("notes.txt"), QStringLiteral("broken.jww"),
       QStringLiteral("./a.jww")},
      folder));
  std::vector<std::string> names;
  for (const MemoEntry& row : Entries()) names.push_back(row.fileName.Utf8());
  EXPECT_EQ(names, (std::vector<std::string>{"a.jww", "b.jww"})) << "natural name order";
  EXPECT_EQ(Folder()->text().toStdString(), dir.Folder());
  // Row 1 is b.jww once sorted, though it was named first; its memo has to move with its name.
  EXPECT_EQ(Line1(1)->text(), QStringLiteral("B1"));
  // Refused in the add command's order (natural name order), each with its message.
  EXPECT_EQ(messages, (std::vector<std::string>{"broken.jww" + std::string(kMsgSuffixNotReadable),
                                                "notes.txt" + std::string(kMsgSuffixNotReadable)}));

  // A second start's files from another folder meet the folder rule of the table.
  messages.clear();
  QDir(folder).mkdir(QStringLiteral("other"));
  MakeDrawing("other/c.jww", "C");
  // The path resolves to the subfolder "other", while the two rows already held come from its
  // parent. The whole file is refused with one message, and the count stays at 2.
  View().AddDroppedPaths(FilesFromArguments({QStringLiteral("other/c.jww")}, folder));
  EXPECT_EQ(messages, std::vector<std::string>{std::string(kMsgOtherFolder)});
  EXPECT_EQ(Entries().size(), 2u);
}

}  // namespace
}  // namespace tav1::test
