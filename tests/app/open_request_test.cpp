// The request by which a second start hands its drawings to the running window: bytes as
// written by hand, read back in pieces of any size, and refused when they are not ours.
#include <gtest/gtest.h>

#include <QByteArray>
#include <string>
#include <vector>

#include "app/open_request.h"

namespace tav1::test {
namespace {

QByteArray Bytes(const std::string& bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

using State = OpenRequestReader::State;
using namespace std::string_literals;

TEST(OpenRequestTest, IsTheHeaderThenEachPathEndedByAZeroThenAZero) {
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::string bytes;
  };
  const Case cases[] = {
      {"no_drawings_only_the_window", {}, "tav1 open 1\n\0"s},
      {"two_drawings_in_order", {"/d/b.jww", "/d/a.jww"}, "tav1 open 1\n/d/b.jww\0/d/a.jww\0\0"s},
      // The file system's bytes as they are: UTF-8 here, a name in EUC-JP there.
      {"names_in_any_encoding",
       {"/図面/図1.jww", "/d/\xbf\xde.jww"},
       "tav1 open 1\n/\xe5\x9b\xb3\xe9\x9d\xa2/\xe5\x9b\xb3"
       "1.jww\0/d/\xbf\xde.jww\0\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeOpenRequest(c.paths), Bytes(c.bytes));

    // Read whole, and one byte at a time as a slow sender's bytes may arrive.
    OpenRequestReader whole;
    EXPECT_EQ(whole.Feed(Bytes(c.bytes)), State::complete);
    EXPECT_EQ(whole.Paths(), c.paths);
    OpenRequestReader bytewise;
    for (size_t i = 0; i + 1 < c.bytes.size(); ++i) {
      ASSERT_EQ(bytewise.Feed(Bytes(c.bytes.substr(i, 1))), State::incomplete) << "byte " << i;
    }
    EXPECT_EQ(bytewise.Feed(Bytes(c.bytes.substr(c.bytes.size() - 1))), State::complete);
    EXPECT_EQ(bytewise.Paths(), c.paths);
  }
}

TEST(OpenRequestTest, RefusesWhatIsNotARequestOfOurs) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"another_programs_message", "GET / HTTP/1.1\r\n"},
      {"another_version", "tav1 open 2\n/a.jww\0\0"s},
      // A relative path would be taken from the running window's folder.
      {"relative_path", "tav1 open 1\na.jww\0\0"s},
      {"bytes_after_the_end", "tav1 open 1\n/a.jww\0\0/b.jww\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenRequestReader reader;
    EXPECT_EQ(reader.Feed(Bytes(c.bytes)), State::invalid);
    EXPECT_TRUE(reader.Paths().empty());
    EXPECT_FALSE(reader.Problem().empty());
    // Nothing that follows makes it whole.
    EXPECT_EQ(reader.Feed(Bytes("\0"s)), State::invalid);
  }
}

TEST(OpenRequestTest, RefusesARequestLongerThanItsLimitWithoutKeepingIt) {
  OpenRequestReader reader;
  ASSERT_EQ(reader.Feed(QByteArray(kOpenRequestHeader) + '/'), State::incomplete);
  const QByteArray piece(1 << 20, 'x');  // one path that never ends
  State state = State::incomplete;
  size_t fed = 0;
  while (state == State::incomplete && fed <= kOpenRequestMaxBytes) {
    state = reader.Feed(piece);
    fed += static_cast<size_t>(piece.size());
  }
  EXPECT_EQ(state, State::invalid);
  EXPECT_LE(fed, kOpenRequestMaxBytes + static_cast<size_t>(piece.size()));
}

TEST(OpenRequestTest, AnIncompleteRequestStaysIncomplete) {
  for (const std::string& bytes : {"tav1 op"s, "tav1 open 1\n"s, "tav1 open 1\n/a.jww\0/b"s}) {
    SCOPED_TRACE(bytes);
    OpenRequestReader reader;
    EXPECT_EQ(reader.Feed(Bytes(bytes)), State::incomplete);
  }
}

}  // namespace
}  // namespace tav1::test
