// Makes the test program's reads of chosen files wait past their first
// bytes, as on a share that stopped answering in the middle of a file: a read
// that would reach past `fromByte` of a file opened, while the hold lasts,
// under a path that contains the fragment waits until the hold is let go.
// One hold at a time.
//
//   testutil::HeldFileReads held("share/", 16 * 1024);
//   ... work that reads share/a.jpg to its end waits, the rest goes on ...
//   held.release();  // or its end lets the waiting reads go on
#pragma once

#include <cstdint>
#include <string>

namespace testutil {

class HeldFileReads {
 public:
  HeldFileReads(std::string pathFragment, std::int64_t fromByte);
  ~HeldFileReads();
  HeldFileReads(const HeldFileReads&) = delete;
  HeldFileReads& operator=(const HeldFileReads&) = delete;

  // The reads waiting now.
  int waiting() const;
  void release();
};

}  // namespace testutil
