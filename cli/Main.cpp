#include "cli/Romtrim.h"

int main(int argc, char** argv) { return RunRomtrim(argc, argv); }
