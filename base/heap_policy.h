// How the program's heap gives memory back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace base {

// Pictures of tens of megabytes come and go on many threads. The C library
// gives each busy thread a heap of its own, and each such heap keeps up to
// twice the largest picture it saw free at its top, which no trim returns:
// hundreds of megabytes held by a program at rest after an import or a print.
// Two heaps keep that to two pictures' worth; big allocations are few, so
// the threads hardly wait for each other.
void shareFewHeaps();

// What a burst of picture work frees lies in holes between blocks still in
// use, which the heap keeps for later. While it lives, this gives such free
// memory back to the system every `period` once more than `slack` of it has
// gathered, so a program at rest after an import, a print or an export holds
// what it uses and no more.
class HeapTrimmer {
 public:
  explicit HeapTrimmer(std::chrono::milliseconds period = std::chrono::seconds(5),
                       std::size_t slack = std::size_t{64} << 20);
  ~HeapTrimmer();
  HeapTrimmer(const HeapTrimmer&) = delete;
  HeapTrimmer& operator=(const HeapTrimmer&) = delete;

 private:
  std::mutex lock_;
  std::condition_variable stopped_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace base
