// Makes the test program's looks at chosen files wait, as on a share that
// stopped answering: asking the size or time of a path that contains the
// fragment, or opening it, waits until the hold is let go. One hold at a time.
//
//   testutil::HeldFileLooks held("share/");
//   ... work that looks at share/a.jpg waits, the rest goes on ...
//   held.release();  // or its end lets the waiting looks go on
#pragma once

#include <string>

namespace testutil {

class HeldFileLooks {
 public:
  explicit HeldFileLooks(std::string pathFragment);
  ~HeldFileLooks();
  HeldFileLooks(const HeldFileLooks&) = delete;
  HeldFileLooks& operator=(const HeldFileLooks&) = delete;

  // The looks waiting now.
  int waiting() const;
  void release();
};

}  // namespace testutil
