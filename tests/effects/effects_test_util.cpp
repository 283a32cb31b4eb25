/*
 * Writes the input files the effects suites read, a picture or a preferences file, into the
 * caller's temporary directory, so each path is valid only while that directory exists.
 */
#include "tests/effects/effects_test_util.h"

#include <QFile>

namespace effectstest {

QString writeFlatPicture(const QTemporaryDir& dir, const QString& name, QColor color, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  const QString path = dir.filePath(name);
  image.save(path, "PNG");
  return path;
}

QString writePreferences(const QTemporaryDir& dir, const QByteArray& json) {
  const QString path = dir.filePath(QStringLiteral("preferences.json"));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(json);
  return path;
}

}  // namespace effectstest
