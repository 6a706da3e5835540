// tenvaro-lines: the parallel port's lines from a shell or another program.
#include "LinesProgram.h"

#include <string_view>
#include <vector>

int main(int argc, char* argv[])
{
    return LinesProgram::run(std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
