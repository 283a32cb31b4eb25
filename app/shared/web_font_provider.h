// The sixteen web-font families of the text tools, bundled with the program and
// registered with Qt the first time each is asked for.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class WebFontProvider {
 public:
  // `fontsFolder` holds one folder per family (data/assets/fonts beside the executable by default).
  explicit WebFontProvider(QString fontsFolder = defaultFontsFolder());

  // The families in menu order, named as Qt names their faces.
  static const QStringList& families();
  // One of the sixteen, in exact case.
  static bool isWebFamily(const QString& name);

  // Registers the family's bundled faces on its first call; true when its regular
  // face is registered. A missing or damaged file is named once on the console.
  bool ensureRegistered(const QString& family);

  static QString defaultFontsFolder();
  // Every bundled file, relative to the fonts folder ("rubik/Rubik_400Regular.ttf").
  static QStringList bundledFiles();

 private:
  QString folder_;
  QHash<QString, bool> registered_;  // family -> regular face registered; one try each
};
