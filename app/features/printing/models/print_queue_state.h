// What the print server says of one printer's queue, asked after a print
// and when there is nothing to print on.
#pragma once

enum class PrintQueueState {
  Ready,     // there, and printing what it takes
  Paused,    // stopped: it takes jobs and holds them until it is started again
  Unknown,   // not there, or the answer could not be read
  NoServer,  // the print server cannot be reached
};
