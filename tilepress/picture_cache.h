// PictureCache: pictures that several cells of a run use, made once and shared read-only by the workers within a memory budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "tilepress/page_image.h"
#include "tilepress/picture_codec.h"

namespace tilepress {

// A picture as a cell draws it (upright, turned, scaled), with what its
// load line tells; no image when the file could not be loaded.
struct CachedPicture {
  PictureInfo info;
  std::optional<PageImage> image;
};

class PictureCache {
 public:
  // `uses`: how often the run will ask for each key. A picture is kept
  // while later uses remain and the kept pictures fit in `budgetBytes`.
  PictureCache(std::unordered_map<std::string, std::int64_t> uses, std::size_t budgetBytes);

  // The picture for `key`: kept from an earlier use, waited for while
  // another worker makes it, or made here by `make`. `made` tells which.
  std::shared_ptr<const CachedPicture> get(const std::string& key, const std::function<CachedPicture()>& make,
                                           bool* made = nullptr);
  // The same for one `variant` of the picture for `key` (a frame turned or
  // not): the variants share the uses counted for `key`, so which variant a
  // use asks for need not be known beforehand; all are let go at its last use.
  std::shared_ptr<const CachedPicture> get(const std::string& key, const std::string& variant,
                                           const std::function<CachedPicture()>& make, bool* made = nullptr);

 private:
  struct Slot {
    std::shared_future<std::shared_ptr<const CachedPicture>> value;
    std::size_t bytes = 0;  // counted against the budget once made and kept
  };

  // Both with lock_ held: whether `slot` is the one kept for the variant,
  // and letting it go if it is.
  bool keeps(const std::string& key, const std::string& variant, const std::shared_ptr<Slot>& slot) const;
  void forget(const std::string& key, const std::string& variant, const std::shared_ptr<Slot>& slot);

  std::mutex lock_;
  std::unordered_map<std::string, std::int64_t> remaining_;
  // The kept pictures: the variants of each key.
  std::unordered_map<std::string, std::unordered_map<std::string, std::shared_ptr<Slot>>> slots_;
  const std::size_t budget_;
  std::size_t used_ = 0;
};

}  // namespace tilepress
