#include "app/zorv_main.h"

int main(int argc, char** argv) { return ZorvMain(argc, argv); }
