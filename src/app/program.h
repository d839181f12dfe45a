// The program body: the guard, the application object, the settings holder's life.
#pragma once

int run_program(int argc, char** argv);
