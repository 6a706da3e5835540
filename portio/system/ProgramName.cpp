// The program's name, kept once for every line the port layer says itself.
#include "ProgramName.h"

#include <utility>

namespace portio {

namespace {

std::string& name()
{
    static std::string theName = "Tenvaro";
    return theName;
}

} // namespace

const std::string& programName() { return name(); }

void setProgramName(std::string newName) { name() = std::move(newName); }

} // namespace portio
