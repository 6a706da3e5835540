// What the owner's executable does, from its command line to its end: takes
// the port as the environment says (see portio::BackendSelector), tells the
// program that started it what it has, and serves it (see PortOwner).
#pragma once

namespace owner {

class OwnerRun {
public:
    // 0 once served; 1 when the port could not be had (the program was told
    // why); 2 for a command line only the programs give, given wrong.
    static int main(int argc, char* argv[]);
};

} // namespace owner
