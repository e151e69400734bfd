#include "shell/lifecycle.h"

int main(int argc, char** argv) { return shell::runApplication(argc, argv); }
