// Helpers for the effects suites.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

namespace effectstest {

// A picture of `size` filled with `color`, written as PNG into `dir`; its path.
QString writeFlatPicture(const QTemporaryDir& dir, const QString& name, QColor color, QSize size = QSize(64, 48));

// A preferences file with `json` as its whole content; its path.
QString writePreferences(const QTemporaryDir& dir, const QByteArray& json);

}  // namespace effectstest
