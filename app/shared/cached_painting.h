// A painting that many widgets repeat (a grid button's look in one state),
// made once per key, size and device pixel ratio and then drawn as a picture.
#pragma once

#include <QPixmap>
#include <QString>
#include <functional>

class QPainter;
class QWidget;

// The picture of `key` at the widget's size and pixel ratio: `paint` draws it
// into a clear picture of the widget's logical size the first time.
QPixmap cachedPainting(const QWidget& widget, const QString& key, const std::function<void(QPainter&)>& paint);
