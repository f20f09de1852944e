// Marrowby: the main program.
#include "MarrowbyMain.h"

int main(int argc, char** argv) {
    return MarrowbyMain(argc, argv);
}
