// stickora-chooser: the program's file dialog in a process of its own
// (ChooserMain says how it runs).
#include "chooser/chooser_main.h"

int main(int argc, char** argv) { return ChooserMain::run(argc, argv); }
