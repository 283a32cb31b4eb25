// The photos starred for enlargements, kept across runs as one JSON list in the
// preferences store. Static: every operation reads the stored list, changes it
// and writes it back at once, so operations never overlap and none is lost.
//
// A damaged list loses nothing: an entry that does not read is left out of
// loadStarredItems but stays in its place through every save, and a stored
// value that is no JSON list is kept aside by the store (first under
// kUnreadableKey) before a save replaces it.
#pragma once

#include <QList>
#include <QString>

#include "app/core/models/image_item.h"
#include "app/core/models/result.h"

class StarredStorageService {
 public:
  StarredStorageService() = delete;

  static constexpr const char* kKey = "starred_image_items_v2";
  static constexpr const char* kUnreadableKey = "starred_image_items_v2_unreadable";

  // The stored photos that read, in stored order, each starred; empty without a store.
  static QList<ImageItem> loadStarredItems();
  // Replaces the first entry with the item's id or path by the starred item, else appends it.
  static Result<void> saveItem(const ImageItem& item);
  // Removes every entry with this path; the list is written even when none had it.
  static Result<void> removeItem(const QString& path);
  // Removes the stored list.
  static Result<void> clearAll();
};
