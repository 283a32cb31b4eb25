// A registered print service with no state and no operations of its own.
#pragma once

#include <QObject>

class PrintImageProcessor : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
};
