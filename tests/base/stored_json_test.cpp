// Stored JSON: depth refused before it is parsed, output that does not grow
// with the nesting, and names for damaged copies that never replace one another.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "base/stored_json.h"

namespace sj = base::storedjson;

namespace {

// Wraps `inner` in `depth` arrays: nested(2) is [[1]]. A negative depth would become a huge
// size_t, so pass zero or more.
std::string nested(int depth, const std::string& inner = "1") {
  return std::string(size_t(depth), '[') + inner + std::string(size_t(depth), ']');
}

}  // namespace

// The row of 65 braces holds only while kMaxDepth is below 65; raising the limit means lengthening
// that row too.
TEST(StoredJson, NestingBeyondTheLimitIsRefused) {
  struct Case {
    const char* name;
    std::string text;
    bool within;
  } cases[] = {
      {"at the limit", nested(sj::kMaxDepth), true},
      {"one deeper", nested(sj::kMaxDepth + 1), false},
      {"objects count too", std::string(65, '{') + std::string(65, '}'), false},
      {"very deep, unclosed", std::string(100000, '['), false},
      {"brackets inside texts do not count", "[\"" + std::string(200, '[') + "\"]", true},
      {"an escaped quote does not end the text", "[\"\\\"" + std::string(200, '{') + "\"]", true},
      {"stray closers", "]]]}" + nested(3), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sj::nestsWithin(c.text), c.within);
    // Being within the limit does not make a text valid JSON, as the stray closers show, so only
    // refused texts have a known parse result.
    if (!c.within) {
      EXPECT_TRUE(sj::parse(c.text).is_discarded());
    }
  }
  EXPECT_EQ(sj::parse(nested(sj::kMaxDepth)), nlohmann::json::parse(nested(sj::kMaxDepth)));
  EXPECT_TRUE(sj::parse<nlohmann::ordered_json>("{\"a\": [1, {\"b\": null}]}").is_object());
  EXPECT_TRUE(sj::parse("{not json").is_discarded());
}

TEST(StoredJson, WrittenSizeDoesNotGrowWithTheNesting) {
  nlohmann::json value = 1;
  // One level short of the limit, because the object around it adds the last one.
  for (int i = 0; i < sj::kMaxDepth - 1; ++i) value = nlohmann::json::array({value});
  // The lone 0xff byte is not valid UTF-8: a plain dump() would throw on it, hence the replace
  // handler in the size comparison.
  const nlohmann::json object = {{"deep", value}, {"text", "\xff"}, {"n", 2.0}};
  const std::string text = sj::dumpLines(object);
  // One member per line, each value written as it is, without indentation.
  EXPECT_LT(text.size(), object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size() + 16);
  // Opening brace, three members and closing brace each end a line: 1 + 3 + 1.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
  EXPECT_EQ(nlohmann::json::parse(text)["deep"], value);
  EXPECT_NE(text.find("2.0"), std::string::npos);
  EXPECT_EQ(sj::dumpLines(nlohmann::json::object()), "{}\n");
}

TEST(StoredJson, EachDamagedCopyGetsItsOwnName) {
  QTemporaryDir dir;
  const std::filesystem::path file = dir.filePath("settings.json").toStdString();
  std::vector<std::filesystem::path> names;
  for (int i = 0; i < 3; ++i) {
    names.push_back(sj::damagedCopyPath(file));
    // Creates the file before the next call, so that its name is taken by then.
    std::ofstream(names.back()) << i;
  }
  EXPECT_NE(names[0], names[1]);
  EXPECT_NE(names[1], names[2]);
  EXPECT_EQ(names[0].string().rfind(file.string() + ".damaged-", 0), 0u);
}
