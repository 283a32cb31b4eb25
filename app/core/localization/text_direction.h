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

// The text between LEFT-TO-RIGHT ISOLATE and POP DIRECTIONAL ISOLATE: a grid's
// "4×2" or a "300 DPI" keeps its order inside a Hebrew line, where its digits
// would otherwise be laid out right to left ("2×4", "DPI 300").
inline QString leftToRight(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }

// A file path, as one left-to-right run: it reads from the root folder on,
// also when a folder has a Hebrew name.
inline QString isolatedPath(const QString& path) { return leftToRight(path); }

}  // namespace loc
