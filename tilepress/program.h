// The tilepress process: command line, diagnostic and result streams, exit codes.
#pragma once

namespace tilepress {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;     // no argument, or a configuration that cannot be read or laid out
inline constexpr int kExitPagesFailed = 2;  // some page could not be allocated or written
inline constexpr int kExitNoSpace = 3;      // some page could not be written: no room on the disk

// Reads the configuration named by the first argument and renders its pages.
// Writes "OK" to standard output only when every page was written.
int runTilepress(int argc, char** argv);

}  // namespace tilepress
