// The name the port layer's own lines on stderr begin with: the program that
// runs it, which names itself at its start ("Tenvaro" until then).
#pragma once

#include <string>

namespace portio {

const std::string& programName();
void setProgramName(std::string name);

} // namespace portio
