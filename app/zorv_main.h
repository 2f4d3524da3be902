// The program proper, apart from the C entry point so tests can run it.
#ifndef ZORV_APP_ZORV_MAIN_H_
#define ZORV_APP_ZORV_MAIN_H_

// Runs zorv on the arguments argv[1] to argv[argc-1]. Returns the exit
// status: 0 when nothing failed, 1 when a list was refused or something
// that was to be deleted stayed because of a failure. The usage screen and
// the aborts end the program from inside with 0.
int ZorvMain(int argc, char** argv);

#endif  // ZORV_APP_ZORV_MAIN_H_
