// Every Hebrew text in the application's code has a row in the translation
// table, and every call that translates one is the qualified loc::tr.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <string>
#include <vector>

#include "app/core/localization/translation_table.h"
#include "tests/support/test_util.h"

namespace {

// One string literal as the compiler would see it, with escapes decoded. The line is where the
// literal begins, also when a raw string runs over several lines.
struct Literal {
  int line;
  QString text;
  bool unqualifiedTr;  // first argument of a tr( that is not loc::tr(
};

// Tests for one character in the Hebrew block, U+0590 to U+05FF; a single one is enough to make a
// text count as Hebrew.
bool hasHebrew(const QString& s) {
  for (QChar c : s)
    if (c.unicode() >= 0x0590 && c.unicode() <= 0x05FF) return true;
  return false;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // A negative result marks the end of the digits for the loop that reads \x escapes.
  return -1;
}

void appendCodePoint(std::string& out, uint32_t cp) {
  out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1).toStdString();
}

// The string literals of a C++ source, decoded; comments and character
// literals are skipped.
std::vector<Literal> stringLiterals(const std::string& src) {
  std::vector<Literal> out;
  // Each branch below that can pass a newline has to count it, or the reported places drift.
  int line = 1;
  size_t i = 0;
  const size_t n = src.size();
  // Looks backwards from the start of a literal, over blanks and line breaks, for "tr(". In
  // loc::tr("x") the literal starts at 8, the name at 5, and the five characters before it are
  // "loc::", so the answer is false. Text such as QObject::tr( gives true.
  auto precededByUnqualifiedTr = [&](size_t quoteStart) {
    size_t j = quoteStart;
    while (j > 0 && (src[j - 1] == ' ' || src[j - 1] == '\n' || src[j - 1] == '\t')) --j;
    if (j < 3 || src.compare(j - 3, 3, "tr(") != 0) return false;
    const size_t name = j - 3;
    // A letter, digit or underscore before the name means a longer identifier, such as str(, which
    // is a different function.
    if (name > 0 && (std::isalnum(static_cast<unsigned char>(src[name - 1])) || src[name - 1] == '_')) return false;
    return !(name >= 5 && src.compare(name - 5, 5, "loc::") == 0);
  };
  // Comments and character literals are recognised before strings. Otherwise a quote inside a
  // comment, or the literal '"', would open a string and turn the rest of the source inside out.
  while (i < n) {
    const char c = src[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '/' && i + 1 < n && src[i + 1] == '/') {
      while (i < n && src[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      // Steps past the opening mark first, so that its star cannot also serve as the closing one.
      i += 2;
      while (i + 1 < n && !(src[i] == '*' && src[i + 1] == '/')) line += src[i++] == '\n';
      i += 2;
    } else if (c == '\'') {
      // A digit separator (1'000) or a character literal.
      if (i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1])) && i + 1 < n &&
          std::isxdigit(static_cast<unsigned char>(src[i + 1]))) {
        // Skips just the separator. Treating it as an opening quote would swallow the code up to
        // the next apostrophe, along with any strings in it.
        ++i;
        continue;
      }
      ++i;
      while (i < n && src[i] != '\'') i += src[i] == '\\' ? 2 : 1;
      ++i;
    } else if (c == '"') {
      // Prefixes (u8, u, U, L) are harmless to skip; a raw string has R before the quote.
      size_t start = i;
      const int startLine = line;
      std::string bytes;
      if (i > 0 && src[i - 1] == 'R') {
        const size_t open = src.find('(', i);
        // The closing mark repeats the delimiter: for R"x( it is )x". A plain quote inside the raw
        // text therefore does not end it.
        const std::string delim = ")" + src.substr(i + 1, open - i - 1) + "\"";
        const size_t close = src.find(delim, open);
        bytes = src.substr(open + 1, close - open - 1);
        for (char b : bytes) line += b == '\n';
        i = close + delim.size();
        // Moves start back onto the R, so the look for tr( begins before the prefix.
        start = src.rfind('R', start);
      } else {
        ++i;
        while (i < n && src[i] != '"') {
          if (src[i] != '\\') {
            bytes += src[i++];
            continue;
          }
          const char e = src[i + 1];
          i += 2;
          switch (e) {
            case 'n': bytes += '\n'; break;
            case 't': bytes += '\t'; break;
            case 'r': bytes += '\r'; break;
            case '0': bytes += '\0'; break;
            case 'x': {
              // A hex escape takes as many hex digits as follow, as in C++. Each one adds a byte,
              // so \xd7\x9b gives two bytes that together form one letter.
              int v = 0;
              while (i < n && hexValue(src[i]) >= 0) v = v * 16 + hexValue(src[i++]);
              bytes += static_cast<char>(v);
              break;
            }
            case 'u':
            case 'U': {
              // These escapes have a fixed length, four or eight digits, so a hex digit following
              // them belongs to the text.
              const int digits = e == 'u' ? 4 : 8;
              appendCodePoint(bytes, static_cast<uint32_t>(std::stoul(src.substr(i, digits), nullptr, 16)));
              i += digits;
              break;
            }
            default: bytes += e;  // \" \\ \'
          }
        }
        ++i;
      }
      while (start > 0 && std::isalnum(static_cast<unsigned char>(src[start - 1]))) --start;  // u8, L, ...
      // Decoding waits until all the bytes are gathered, since a letter may be spread over several
      // escapes. By now start lies before a prefix such as u8, which would otherwise hide the tr(
      // in front of it.
      out.push_back({startLine, QString::fromUtf8(bytes), precededByUnqualifiedTr(start)});
    } else {
      ++i;
    }
  }
  return out;
}

// Problems with the Hebrew literals of one source text.
QStringList problemsIn(const QString& file, const std::string& src, const QHash<QString, QString>& table) {
  QStringList problems;
  for (const Literal& lit : stringLiterals(src)) {
    if (!hasHebrew(lit.text)) continue;
    const QString where = QStringLiteral("%1:%2").arg(file).arg(lit.line);
    // The two checks are independent, so one literal can give two problems: an unqualified tr on a
    // text without a row is reported for both.
    if (!table.contains(lit.text))
      problems << QStringLiteral("%1: no row in translations.tsv for \"%2\"").arg(where, lit.text);
    if (lit.unqualifiedTr)
      problems << QStringLiteral("%1: call loc::tr, not tr, for \"%2\"").arg(where, lit.text);
  }
  return problems;
}

}  // namespace

TEST(TranslationCoverage, ScannerFindsMissingRowsAndUnqualifiedCalls) {
  // The second key contains a quote, so it is matched only if the scanner decodes \" and does not
  // stop there.
  const QHash<QString, QString> table{{QString::fromUtf8("כן"), "Yes"}, {QString::fromUtf8("א\"ב"), "AB"}};
  struct Case {
    const char* source;
    int problems;
  } cases[] = {
      {R"(auto a = loc::tr("כן");)", 0},
      {R"(auto a = loc::tr("לא");)", 1},                     // no row
      {R"(auto a = tr("כן");)", 1},                           // QObject::tr would hide ours
      {R"(auto a = tr("לא");)", 2},
      {R"(auto a = loc::tr(u8"א\"ב", 1);)", 0},               // escaped quote inside
      {R"(// loc::tr("לא") in a comment)", 0},
      {R"(/* "לא" */ auto c = '"'; auto d = loc::tr("כן");)", 0},
      {R"(const char* kLabel = "לא";  // translated later)", 1},
      {"auto r = R\"x(\"לא\")x\";", 1},
      {R"(int big = 1'000; auto s = "לא";)", 1},
      {R"(auto e = loc::tr("\xd7\x9b\xd7\x9f");)", 0},         // "כן" written as bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(problemsIn("fixture.cpp", c.source, table).size(), c.problems) << c.source;
  }
}

// The application and the chooser process, which shows its texts.
TEST(TranslationCoverage, EveryHebrewTextOfTheApplicationHasARow) {
  const auto& table = TranslationTable::instance();
  QStringList problems;
  int files = 0;
  for (const char* folder : {"app", "chooser"}) {
    const QString dir = QString::fromStdString((testutil::sourceDir() / folder).string());
    QDirIterator it(dir, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
      // Reports the path relative to the scanned folder; the extra 1 drops the slash after it.
      problems << problemsIn(path.mid(dir.size() + 1), f.readAll().toStdString(), table);
      ++files;
    }
  }
  // With no files found the list of problems would be empty too, and the test would pass without
  // having checked anything.
  EXPECT_GT(files, 0);
  EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}
