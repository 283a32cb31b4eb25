// Runs of text that keep their own direction inside a sentence of the other
// direction: a path, a paper name or a size shown in a Hebrew line reads as
// written instead of being reordered with its neighbours.
#pragma once

#include <QChar>
#include <QString>

namespace loc {

// The text between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE: its
// direction comes from its own first letter, and the text around it treats it
// as one neutral block.
inline QString isolated(const QString& text) { return QChar(0x2068) + text + QChar(0x2069); }

// A file path, between LEFT-TO-RIGHT ISOLATE and POP DIRECTIONAL ISOLATE: it
// reads from the root folder on, also when a folder has a Hebrew name.
inline QString isolatedPath(const QString& path) { return QChar(0x2066) + path + QChar(0x2069); }

}  // namespace loc
