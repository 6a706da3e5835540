// tenvaro-lines from its command line to its exit code: the command read
// (nothing touched when it is bad), borrowed root given up, the port taken
// as Tenvaro takes it, the command carried out, the port put back.
//
// Exit codes: 0 done (a signal ending set, watch or a session is the normal
// end); 1 the port cannot be had (held, in use, missing, root kept) or a
// command could not be carried out (a register that cannot be read, a pulse
// cut short by a signal); 2 a bad command line or variable; 3 check
// --loopback found a wire that is not right.
#pragma once

#include <string_view>
#include <vector>

class LinesProgram {
public:
    static int run(const std::vector<std::string_view>& arguments);
};
