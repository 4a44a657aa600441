// Dropshelf NEW.dat: releases a database dropped onto the program and answers
// with one message; the exit status is the message's result.
#include "publisher/dropshelf_program.h"

int main(int argc, char** argv) { return ranvik::RunDropshelf(argc, argv); }
