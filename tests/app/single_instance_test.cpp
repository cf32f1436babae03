// One window per user and display: this test process is the running window (the whole form
// on the offscreen platform), and later starts are the real program, started as a user or a
// desktop's "Open with" starts it. Their drawings must reach this window's table exactly as
// chosen files do, and they must end.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <cstring>
#include <memory>

#include "app/single_instance.h"
#include "memo/memo_messages.h"
#include "tests/app/form_fixture.h"

namespace tav1::test {
namespace {

using Role = SingleInstance::Role;

// Lets this process's event loop run (the running window answers from it) until `condition`
// holds or 20 s have passed.
template <typename Condition>
bool ProcessEventsUntil(Condition condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > 20000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

class SingleInstanceTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_EQ(::mkdir(runtimeFolder.c_str(), 0700), 0);
  }
  void TearDown() override {
    for (const auto& process : m_started) {
      process->kill();
      process->waitForFinished(5000);
    }
  }

  // This test process becomes the running window.
  void BecomeTheRunningWindow() {
    ASSERT_EQ(instance.Start({}), Role::running) << instance.Problem().toStdString();
    QObject::connect(&instance, &SingleInstance::OpenRequested,
                     [this](const std::vector<std::string>& paths) { app.OpenFiles(paths); });
  }

  // Starts the program in `folder` with `arguments`, in this test's runtime folder.
  QProcess& Start(const QStringList& arguments, const std::string& folder) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtimeFolder));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("TAV1_SCREENSHOT_FILES"));
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(QString::fromStdString(folder));
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(TAV1_PROGRAM), arguments);
    m_started.push_back(std::move(process));
    return *m_started.back();
  }

  // Starts the program again as a user would and waits for it to end; its exit code, or -1
  // when it did not end.
  int StartAgain(const QStringList& arguments) {
    QProcess& process = Start(arguments, dir.Folder());
    if (!ProcessEventsUntil([&] { return process.state() == QProcess::NotRunning; })) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  std::vector<std::string> TableNames() const {
    std::vector<std::string> names;
    for (const MemoEntry& row : Entries()) names.push_back(row.fileName.Utf8());
    return names;
  }
  bool TableHolds(size_t rows) {
    return ProcessEventsUntil([&] { return Entries().size() == rows; });
  }

  TempDir runtime;
  const std::string runtimeFolder = runtime.PathOf("run");
  // The name the program gives its socket on the offscreen platform.
  SingleInstance instance{QString::fromStdString(runtimeFolder) + "/tav1-offscreen.socket"};

 private:
  std::vector<std::unique_ptr<QProcess>> m_started;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsDrawingsToTheRunningWindowAndEnds) {
  BecomeTheRunningWindow();
  MakeDrawing("a.jww", "A1\r\nA2");
  MakeDrawing("b.jww", "B1");
  MakeDrawing("c.jww", "C1");
  TempDir::WriteBytes(dir.PathOf("broken.jww"), "JwwData.");
  app.MainFrame().showMinimized();

  // Relative names are the later start's own folder's.
  EXPECT_EQ(StartAgain({QStringLiteral("b.jww"), QStringLiteral("./sub/../a.jww")}), 0);
  ASSERT_TRUE(TableHolds(2));
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"a.jww", "b.jww"}));
  EXPECT_EQ(Line1(0)->text(), QStringLiteral("A1"));
  EXPECT_EQ(Folder()->text().toStdString(), dir.Folder());
  EXPECT_FALSE(app.MainFrame().isMinimized()) << "the window comes to the front";

  // As the add button: a drawing already in the table skipped without a word, a refusal told.
  EXPECT_EQ(
      StartAgain({QStringLiteral("a.jww"), QStringLiteral("c.jww"), QStringLiteral("broken.jww")}),
      0);
  ASSERT_TRUE(TableHolds(3));
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"a.jww", "b.jww", "c.jww"}));
  EXPECT_EQ(messages, std::vector<std::string>{"broken.jww" + std::string(kMsgSuffixNotReadable)});

  // One folder to a table.
  messages.clear();
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir.PathOf("other"))));
  MakeDrawing("other/d.jww", "D1");
  EXPECT_EQ(StartAgain({QStringLiteral("other/d.jww")}), 0);
  ASSERT_TRUE(ProcessEventsUntil([&] { return !messages.empty(); }));
  EXPECT_EQ(messages, std::vector<std::string>{std::string(kMsgOtherFolder)});
  EXPECT_EQ(Entries().size(), 3u);
}

TEST_F(SingleInstanceTest, ALaterStartWithoutDrawingsOnlyBringsTheWindowToTheFront) {
  BecomeTheRunningWindow();
  app.MainFrame().showMinimized();
  EXPECT_EQ(StartAgain({}), 0);
  EXPECT_TRUE(ProcessEventsUntil([&] { return !app.MainFrame().isMinimized(); }));
  EXPECT_TRUE(Entries().empty());
  EXPECT_TRUE(messages.empty());
}

TEST_F(SingleInstanceTest, DrawingsThatArriveWhileADialogIsOpenWaitForItAndGoInTogether) {
  BecomeTheRunningWindow();
  MakeDrawing("a.jww", "A1");
  MakeDrawing("b.jww", "B1");
  QDialog dialog(&app.MainFrame());
  dialog.setModal(true);
  dialog.show();

  // The later starts are answered at once, though the drawings wait.
  EXPECT_EQ(StartAgain({QStringLiteral("b.jww")}), 0);
  EXPECT_EQ(StartAgain({QStringLiteral("a.jww")}), 0);
  QTest::qWait(300);
  EXPECT_TRUE(Entries().empty());

  dialog.close();
  ASSERT_TRUE(TableHolds(2));
  // One adding of both, in its natural name order; two addings would give b, a.
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"a.jww", "b.jww"}));
}

TEST_F(SingleInstanceTest, DrawingsThatArriveDuringACommandAreAddedAfterIt) {
  // The request comes in while the add command runs (here, while its file chooser answers);
  // the command's progress takes events, and the drawings must not be run inside it.
  const std::string a = MakeDrawing("a.jww", "A1");
  const std::string b = MakeDrawing("b.jww", "B1");
  const std::string c = MakeDrawing("c.jww", "C1");
  View().SetFileChooser([&](const std::string&) {
    app.OpenFiles({c});
    return std::vector<std::string>{a, b};
  });
  Click(control_id::kAddFiles);
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"a.jww", "b.jww"}));
  ASSERT_TRUE(TableHolds(3));
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"a.jww", "b.jww", "c.jww"}));
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedWindowIsTakenOver) {
  // A socket file nobody listens on, as a window that was killed leaves it.
  const std::string socketPath = runtimeFolder + "/tav1-offscreen.socket";
  const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(left, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(left);
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(socketPath)));

  BecomeTheRunningWindow();
  MakeDrawing("a.jww", "A1");
  EXPECT_EQ(StartAgain({QStringLiteral("a.jww")}), 0);
  ASSERT_TRUE(TableHolds(1));
  EXPECT_EQ(QFileInfo(QString::fromStdString(socketPath)).permissions() &
                (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions())
      << "only the user may connect";
}

TEST_F(SingleInstanceTest, OfStartsAtTheSameMomentOneBecomesTheWindowAndTheOthersHandOver) {
  std::vector<QProcess*> starts;
  for (const char* name : {"a.jww", "b.jww", "c.jww", "d.jww", "e.jww"}) {
    MakeDrawing(name, name);
    starts.push_back(&Start({QString::fromUtf8(name)}, dir.Folder()));
  }
  const auto ended = [&] {
    int count = 0;
    for (QProcess* start : starts) count += start->state() == QProcess::NotRunning ? 1 : 0;
    return count;
  };
  ASSERT_TRUE(ProcessEventsUntil([&] { return ended() == 4; }));
  QTest::qWait(500);
  EXPECT_EQ(ended(), 4) << "one window stays";
  for (QProcess* start : starts) {
    if (start->state() == QProcess::NotRunning) {
      EXPECT_EQ(start->exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(start->exitCode(), 0);
    }
  }
  // It listens: one more start is taken by it.
  EXPECT_EQ(instance.Start({}), Role::handedOver) << instance.Problem().toStdString();
}

TEST(SingleInstanceNameTest, IsTheUsersRuntimeFolderAndThePlatformAndDisplay) {
  TempDir runtime;
  const std::string folder = runtime.PathOf("run");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder));
  // The tests run on the offscreen platform, which has no display name.
  EXPECT_EQ(SingleInstance::ServerName().toStdString(), folder + "/tav1-offscreen.socket");
  qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(SingleInstanceNameTest, WithoutAUsableFolderTheWindowRunsAlone) {
  for (const QString& name : {QString(), QStringLiteral("/nonexistent/tav1/run/tav1.socket")}) {
    SCOPED_TRACE(name.toStdString());
    SingleInstance instance(name);
    EXPECT_EQ(instance.Start({}), Role::alone);
    EXPECT_FALSE(instance.Problem().isEmpty());
  }
}

}  // namespace
}  // namespace tav1::test
