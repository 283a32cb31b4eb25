// The chooser with the tests' held-file seam compiled in: from its script's
// step "hold" on, every look at a path containing $STICKORA_HELD_FRAGMENT
// waits for good, as on a share that stopped answering in the chooser's face.
#include <cstdlib>
#include <string>

#include "chooser/chooser_main.h"
#include "tests/support/held_file_looks.h"

int main(int argc, char** argv) {
  const char* fragment = std::getenv("STICKORA_HELD_FRAGMENT");
  return ChooserMain::run(argc, argv, [held = std::string(fragment ? fragment : "")] {
    // Never let go: the program ends the chooser.
    if (!held.empty()) new testutil::HeldFileLooks(held);
  });
}
