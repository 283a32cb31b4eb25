// A cleared photo list, kept in ImageManager's batch history.
#pragma once

#include <QDateTime>
#include <QList>

#include "app/core/models/image_item.h"

struct ImageBatchSnapshot {
  QDateTime createdAt;     // local time of the clear
  QList<ImageItem> images;  // as they were, in their order

  bool operator==(const ImageBatchSnapshot&) const = default;
};
