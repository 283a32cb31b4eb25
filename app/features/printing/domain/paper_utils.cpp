/*
 * Recognises A4, 6x8 and 4x6 papers by a word in their id or name, or else by their sides. Names
 * are first brought to one spelling and then searched for the token as a separate word. A matching
 * name decides on its own, whatever the sides are.
 */
#include "app/features/printing/domain/paper_utils.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Knows lower case only, so text has to be lowered before it gets here.
bool isAsciiLetterOrDigit(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Lower case with sizes written one way: "×" as x, inch marks and quotes
// dropped, no blanks around the x between two numbers. Word breaks stay.
QString canonicalName(const QString& text) {
  QString s = text.toLower();
  s.replace(QChar(0x00D7), QLatin1Char('x'));
  static const QRegularExpression kMarks(QStringLiteral("[\"'\u2032\u2033\u2018\u2019\u201C\u201D]"));
  s.remove(kMarks);
  // The second digit is only looked at, not consumed, so it can begin the next match: "4 x 6 x 8"
  // becomes "4x6x8".
  static const QRegularExpression kSpacedSize(QStringLiteral("(\\d)\\s*x\\s*(?=\\d)"));
  s.replace(kSpacedSize, QStringLiteral("\\1x"));
  return s;
}

// Only the text is brought to canonical form, so the token must already be lower case with a plain
// x. A rejected hit does not end the search, as a later one may stand alone.
bool hasWord(const QString& text, const QString& token) {
  if (token.isEmpty()) return false;
  const QString s = canonicalName(text);
  for (qsizetype at = s.indexOf(token); at >= 0; at = s.indexOf(token, at + 1)) {
    const qsizetype end = at + token.size();
    // Keeps "4x6" from matching inside "14x6" or "2.4x6".
    if (at > 0 && (isAsciiLetterOrDigit(s[at - 1]) || s[at - 1] == QLatin1Char('.'))) continue;
    if (end < s.size()) {
      const QChar next = s[end];
      // Rejects "4x60" and "4x6.5", and the next line "4x6x8". A letter may follow, so "4x6in"
      // matches.
      if (isDigit(next) || next == QLatin1Char('.')) continue;
      if (next == QLatin1Char('x') && end + 1 < s.size() && isDigit(s[end + 1])) continue;
    }
    return true;
  }
  return false;
}

bool isKind(const PaperSizeModel& paper, const char* token, double shortMm, double longMm) {
  return PaperUtils::paperNameHas(paper, QString::fromLatin1(token)) || PaperUtils::matchesPaper(paper, shortMm, longMm);
}

}  // namespace

// Drops blanks and punctuation except parentheses: "A4 (210×297)" becomes "a4(210x297)".
QString PaperUtils::normalizeText(const QString& text) {
  QString out;
  for (QChar c : text.toLower()) {
    if (c == QChar(0x00D7)) c = QLatin1Char('x');
    if (isAsciiLetterOrDigit(c) || c == QLatin1Char('(') || c == QLatin1Char(')')) out.append(c);
  }
  return out;
}

bool PaperUtils::paperNameHas(const PaperSizeModel& paper, const QString& token) {
  return hasWord(paper.id, token) || hasWord(paper.name, token);
}

bool PaperUtils::matchesPaper(const PaperSizeModel& paper, double shortMm, double longMm) {
  const double s = paper.shortSideMm();
  const double l = paper.longSideMm();
  // Short is compared with short and long with long. The 8 mm limit is inclusive, so 150x200
  // passes as 152.4x203.2.
  return std::abs(s - shortMm) <= 8 && std::abs(l - longMm) <= 8;
}

bool PaperUtils::isA4Paper(const PaperSizeModel& paper) { return isKind(paper, "a4", 210, 297); }
// Inches times 25.4: 6 gives 152.4 and 8 gives 203.2.
bool PaperUtils::is6x8Paper(const PaperSizeModel& paper) { return isKind(paper, "6x8", 152.4, 203.2); }
bool PaperUtils::is4x6Paper(const PaperSizeModel& paper) { return isKind(paper, "4x6", 101.6, 152.4); }
