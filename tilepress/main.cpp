// tilepress: renders the page images of one page-grid run from its configuration file.
#include <malloc.h>

#include <climits>

#include "tilepress/program.h"

int main(int argc, char** argv) {
  // Every cell allocates and releases pictures of tens of megabytes. Served
  // from one heap that keeps its pages, they are not mapped and faulted in
  // afresh each time, which otherwise costs about half of the run's time and
  // much of its scaling across workers. The peak stays the same: the heap
  // only keeps what the run needed at its busiest.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  return tilepress::runTilepress(argc, argv);
}
