// Placeholder until the compositor lands: prints its usage and fails.
#include <cstdio>

int main() {
  std::fprintf(stderr, "Usage: tilepress \"<config file>\"\n");
  return 1;
}
