// Parsing the guest's report and finding its cases in the port log.
#include "VmRun.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace vm {
namespace {

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

VmRun::VmRun(const std::string& directory)
    : trace_(directory + "/port-trace.log")
{
    readResults(directory + "/results.txt");
    std::ifstream printed(directory + "/lpt.out", std::ios::binary);
    printed_.assign(std::istreambuf_iterator<char>(printed), std::istreambuf_iterator<char>());
}

const VmRun& VmRun::of(const std::string& directory)
{
    static std::map<std::string, std::unique_ptr<const VmRun>> booted;
    auto& slot = booted[directory];
    if (!slot)
        slot = std::make_unique<const VmRun>(directory);
    return *slot;
}

void VmRun::readResults(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    CaseResult* current = nullptr;
    std::vector<std::string>* lines = &others_;
    while (std::getline(in, line)) {
        if (!startsWith(line, "=== ")) {
            lines->push_back(line);
            continue;
        }
        std::istringstream words(line.substr(4));
        std::string word;
        std::string name;
        words >> word;
        if (word == "mark") {
            // Inside a case as well as outside: the lines go on where they were.
            std::string byte;
            std::string label;
            words >> byte;
            std::getline(words >> std::ws, label);
            markers_[label] = std::uint8_t(std::stoul(byte, nullptr, 16));
        } else if (word == "case" && words >> name) {
            current = &cases_[name];
            current->name = name;
            lines = &current->output;
        } else if (word == "trace" && words >> name) {
            lines = &cases_[name].trace;
        } else if (word == "end") {
            int exitCode = -1;
            if (words >> name && name != "trace" && current && words >> exitCode)
                current->exitCode = exitCode;
            current = nullptr;
            lines = &others_;
        } else {
            std::string rest;
            std::getline(words >> std::ws, rest);
            values_[word] = rest;
            lines = &others_;
        }
    }
}

const CaseResult* VmRun::caseResult(const std::string& name) const
{
    auto it = cases_.find(name);
    return it == cases_.end() ? nullptr : &it->second;
}

std::optional<std::vector<IoAccess>> VmRun::between(const std::string& from, const std::string& to) const
{
    const auto start = markers_.find(from);
    const auto end = markers_.find(to);
    const std::string marks = value("markers");
    if (start == markers_.end() || end == markers_.end() || marks.empty())
        return std::nullopt;
    return trace_.between(std::uint32_t(std::stoul(marks, nullptr, 16)), start->second, end->second);
}

std::optional<std::vector<IoAccess>> VmRun::caseAccesses(const std::string& name) const
{
    return between("start " + name, "end " + name);
}

std::optional<std::vector<IoAccess>> VmRun::caseAccessesUntil(const std::string& name, const std::string& label) const
{
    return between("start " + name, label);
}

std::string VmRun::value(const std::string& key) const
{
    auto it = values_.find(key);
    return it == values_.end() ? "" : it->second;
}

} // namespace vm
