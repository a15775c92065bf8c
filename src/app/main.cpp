/*
 * Passes the command line to RunVelmora, whose result becomes the process's exit code.
 */
#include "app/entry.h"

int main(int argc, char* argv[]) { return RunVelmora(argc, argv); }
