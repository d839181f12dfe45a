#include "app/program.h"

int run_program(int, char**) { return 0; }  // replaced below in this change
