// Standard input, output and error opened on /dev/null where the program was
// started with them closed. Otherwise the next file opened takes the free
// number, and Qt's warnings to stderr would land in it (the lock file, the
// signal pipe, the simulated port).
#pragma once

class StandardStreams {
public:
    // To be called before anything else opens a file.
    static void openWhereClosed();
};
