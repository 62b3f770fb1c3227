#include "apps/shell/command_line.h"

int main(int argc, char** argv) { return omb::applicationMain(argc, argv); }
