/*
 * Entry point; the process exits with what quillory::run returns.
 */
#include "platform/gtk/run.h"

int main(int argc, char** argv) { return quillory::run(argc, argv); }
