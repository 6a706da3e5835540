// tenvaro-owner: the process that alone holds a port for a program that
// started it (see PortOwner). Started only by the programs, never by hand:
//   tenvaro-owner drive|read PROGRAM PID
// with the program's end of a socket pair as descriptor 3.
#include "OwnerRun.h"

int main(int argc, char* argv[]) { return owner::OwnerRun::main(argc, argv); }
