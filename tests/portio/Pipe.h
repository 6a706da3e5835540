// A pipe whose two ends close themselves, for tests that talk to a child
// process.
#pragma once

#include "FileDescriptor.h"

#include <stdexcept>
#include <unistd.h>

struct Pipe {
    Pipe()
    {
        int ends[2];
        if (::pipe(ends) != 0)
            throw std::runtime_error("pipe failed");
        read.reset(ends[0]);
        write.reset(ends[1]);
    }

    portio::FileDescriptor read;
    portio::FileDescriptor write;
};
