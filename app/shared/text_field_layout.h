// How the typed-text fields of the side tools lay out their text: in the order
// the canvas and the export draw it, and tall enough for their lines.
//
//   followOwnTextDirection(field);                  // lines at the interface's side
//   followOwnTextDirection(field, Qt::AlignRight);  // at the right in both languages
//   fitLines(field, 2);                             // two lines show whole
#pragma once

#include <Qt>
#include <optional>

class QPlainTextEdit;

// Each paragraph of `field` runs in its own direction, from its first strong
// letter, as the canvas and the export draw a text: "Sale 50% מבצע" reads the
// same in the field and on the picture under either interface language. Every
// line is a paragraph, begun with Enter or Shift+Enter. An
// empty field runs in the interface's direction. The lines line up at `side`
// (Qt::AlignLeft or Qt::AlignRight), else at the interface's side, so Hebrew
// typing starts at the right. Called again, it follows the language of now.
void followOwnTextDirection(QPlainTextEdit* field, std::optional<Qt::AlignmentFlag> side = std::nullopt);

// Fixes the height of `field` to `lines` lines of its font with its frame,
// padding and document margin, as they are now and whenever the style or
// font changes.
void fitLines(QPlainTextEdit* field, int lines);
