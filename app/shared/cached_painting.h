// A painting that many widgets repeat (a grid button's look in one state),
// made once per key, size and device pixel ratio and then drawn as a picture.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;
class QWidget;

// The picture of `key` at `size` and the widget's pixel ratio: `paint` draws
// it into a clear picture of that logical size the first time.
QPixmap cachedPainting(const QWidget& widget, QSize size, const QString& key,
                       const std::function<void(QPainter&)>& paint);

// The same at the widget's own size.
QPixmap cachedPainting(const QWidget& widget, const QString& key, const std::function<void(QPainter&)>& paint);
