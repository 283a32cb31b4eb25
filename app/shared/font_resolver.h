// Turns a stored font family name into the font that texts and captions draw with.
#pragma once

#include <QFont>
#include <QString>

class SystemFontsService;
class WebFontProvider;

class FontResolver {
 public:
  FontResolver(WebFontProvider& webFonts, const SystemFontsService& installedFonts);

  // A web family in its bundled face; an installed family in the face recorded
  // when it was loaded, at least as heavy and as slanted as asked; any other
  // name, and an installed family not loaded yet, in the default font. Reads no
  // installed font file: only SystemFontsService::ensureLoaded does.
  QFont font(const QString& family, int weight = QFont::Normal, bool italic = false) const;
  // Whether a web family's bundled face is there to draw it (a damaged
  // install may lack the file).
  bool hasWebFace(const QString& family) const;

 private:
  WebFontProvider& webFonts_;
  const SystemFontsService& installedFonts_;
};
