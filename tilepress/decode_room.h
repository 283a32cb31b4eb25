// The memory the decodes of a run share: one picture's limit and the room all running decodes hold together.
#pragma once

#include <cstddef>

#include "base/shared_room.h"

namespace tilepress {

// The most one picture's decode may hold (its pixels, a PNG's inflated rows,
// a progressive JPEG's coefficients); a picture that needs more is not
// decoded. Decodes running at once share the same room, waiting for it, so
// the workers of a run never hold more than this in decodes together.
inline constexpr std::size_t kDecodeBudgetBytes = std::size_t{1} << 30;

inline base::SharedRoom& decodeRoom() {
  static base::SharedRoom room(kDecodeBudgetBytes);
  return room;
}

// Holds `bytes` of the decodes' shared room while it lives, waiting until
// they fit beside the other decodes.
class DecodeRoom {
 public:
  explicit DecodeRoom(std::size_t bytes) : hold_(decodeRoom(), bytes) {}

 private:
  base::SharedRoom::Hold hold_;
};

}  // namespace tilepress
