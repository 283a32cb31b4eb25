// Runs of text that keep their own direction inside a sentence of the other
// direction: a path, a paper name or a size shown in a Hebrew line reads as
// written instead of being reordered with its neighbours.
#pragma once

#include <QChar>
#include <QString>
#include <Qt>
#include <optional>

namespace loc {

// The text between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE: its
// direction comes from its own first letter, and the text around it treats it
// as one neutral block.
inline QString isolated(const QString& text) { return QChar(0x2068) + text + QChar(0x2069); }

// A file path, between LEFT-TO-RIGHT ISOLATE and POP DIRECTIONAL ISOLATE: it
// reads from the root folder on, also when a folder has a Hebrew name.
inline QString isolatedPath(const QString& path) { return QChar(0x2066) + path + QChar(0x2069); }

// The direction of the first strong letter of `text` outside its isolates;
// none for a text of digits, signs and spaces only.
inline std::optional<Qt::LayoutDirection> firstStrongDirection(const QString& text) {
  int isolates = 0;
  for (const char32_t letter : text.toUcs4()) {
    switch (QChar::direction(letter)) {
      case QChar::DirLRI:
      case QChar::DirRLI:
      case QChar::DirFSI:
        ++isolates;
        break;
      case QChar::DirPDI:
        if (isolates > 0) --isolates;
        break;
      case QChar::DirL:
        if (isolates == 0) return Qt::LeftToRight;
        break;
      case QChar::DirR:
      case QChar::DirAL:
        if (isolates == 0) return Qt::RightToLeft;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace loc
