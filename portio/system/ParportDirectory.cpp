// Reading the parport driver's /proc tree.
#include "ParportDirectory.h"

#include "PortLayout.h"
#include "PrintableText.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace portio {
namespace fs = std::filesystem;
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The kernel writes "base\tbase_hi\n" in decimal. Taken exactly as that: one
// decimal number, a port's base (a multiple of 4 up to 0xFFF8), then nothing
// but blanks, the high base and one newline ending the file. A sign, a
// leading blank, junk, a second line, an unaligned value or one past the I/O
// space would otherwise be taken for a base the kernel never listed.
std::optional<std::uint32_t> baseAddress(const std::string& text)
{
    std::size_t at = 0;
    std::uint32_t value = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        value = value * 10 + std::uint32_t(text[at] - '0');
        if (value > PortLayout::kHighestBase)
            return std::nullopt;
    }
    if (at == 0 || value % PortLayout::kBaseAlignment != 0)
        return std::nullopt;
    // What follows may only be the high base, also a number, and the newline.
    std::size_t end = text.size();
    if (end > at && text[end - 1] == '\n')
        --end;
    for (; at < end; ++at) {
        if (!isBlank(text[at]) && !isDigit(text[at]))
            return std::nullopt;
    }
    return value;
}

std::optional<std::uint32_t> firstNumber(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? baseAddress(text.str()) : std::nullopt;
}

std::string firstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// What /proc/PID/comm holds, without the newline the kernel adds: the
// name may have newlines of its own.
std::string processName(const std::string& process)
{
    std::ifstream in(process + "/comm");
    std::ostringstream text;
    text << in.rdbuf();
    std::string name = text.str();
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

std::vector<std::string> entries(const std::string& directory)
{
    std::vector<std::string> names;
    // Processes come and go while /proc is listed: never throw.
    std::error_code error;
    fs::directory_iterator it(directory, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

ParportDirectory::ParportDirectory(std::string procRoot, std::string devRoot, std::string processRoot)
    : procRoot_(std::move(procRoot))
    , devRoot_(std::move(devRoot))
    , processRoot_(std::move(processRoot))
{
}

std::vector<std::string> ParportDirectory::ports() const
{
    std::vector<std::string> names = entries(procRoot_);
    std::erase_if(names, [](const std::string& name) { return !startsWith(name, "parport"); });
    return names;
}

std::optional<std::string> ParportDirectory::portAt(std::uint32_t base) const
{
    for (const std::string& port : ports()) {
        if (firstNumber(procRoot_ + "/" + port + "/base-addr") == base)
            return port;
    }
    return std::nullopt;
}

std::vector<std::uint32_t> ParportDirectory::bases() const
{
    std::vector<std::uint32_t> found;
    for (const std::string& port : ports()) {
        if (auto base = firstNumber(procRoot_ + "/" + port + "/base-addr"))
            found.push_back(*base);
    }
    return found;
}

std::vector<ParportDirectory::Port> ParportDirectory::listing() const
{
    std::vector<Port> found;
    for (const std::string& port : ports()) {
        if (auto base = baseOf(port))
            found.push_back({port, *base});
    }
    return found;
}

std::optional<std::uint32_t> ParportDirectory::baseOf(const std::string& port) const
{
    // "parport0/../x" would reach outside the tree; only plain names count.
    if (port.empty() || port.find('/') != std::string::npos || port.front() == '.')
        return std::nullopt;
    return firstNumber(procRoot_ + "/" + port + "/base-addr");
}

std::string ParportDirectory::devicePath(const std::string& port) const { return devRoot_ + "/" + port; }

std::vector<std::string> ParportDirectory::registered(const std::string& port) const
{
    std::vector<std::string> names = entries(procRoot_ + "/" + port + "/devices");
    std::erase(names, "active");
    return names;
}

std::string ParportDirectory::active(const std::string& port) const
{
    return firstLine(procRoot_ + "/" + port + "/devices/active");
}

std::vector<std::string> ParportDirectory::holders(const std::string& port) const
{
    // Every name here is the system's or another program's: made printable.
    std::vector<std::string> described;
    const std::string device = printable(devicePath(port));
    const std::string holding = active(port);
    // The kernel may list a claimant as active without an entry of its own
    // (a ppdev user): it is one of them all the same.
    std::vector<std::string> names = registered(port);
    if (!holding.empty() && holding != "none" && std::find(names.begin(), names.end(), holding) == names.end())
        names.push_back(holding);
    for (const std::string& name : names) {
        if (startsWith(name, "lp")) {
            described.push_back("the lp printer driver (" + printable(name) + ")" +
                                (name == holding ? ", printing" : ""));
        } else if (startsWith(name, "ppdev")) {
            std::vector<std::string> users = processesWithOpen(devicePath(port));
            described.push_back(users.empty() ? "a program using " + device + " (" + printable(name) + ")"
                                              : "a program using " + device + ": " + users.front());
        } else {
            described.push_back("the " + printable(name) + " driver");
        }
    }
    return described;
}

bool ParportDirectory::onlyIdlePrinterDriver(const std::string& port) const
{
    const std::vector<std::string> names = registered(port);
    const bool printersOnly =
        std::all_of(names.begin(), names.end(), [](const auto& n) { return startsWith(n, "lp"); });
    return !names.empty() && printersOnly && active(port) == "none";
}

std::vector<std::string> ParportDirectory::modes(const std::string& port) const
{
    // "PCSPP,TRISTATE,EPP\n"
    std::vector<std::string> found;
    if (!baseOf(port))
        return found;
    std::istringstream line(firstLine(procRoot_ + "/" + port + "/modes"));
    for (std::string mode; std::getline(line, mode, ',');) {
        if (!mode.empty())
            found.push_back(mode);
    }
    return found;
}

std::optional<int> ParportDirectory::interrupt(const std::string& port) const
{
    if (!baseOf(port))
        return std::nullopt;
    const std::string line = firstLine(procRoot_ + "/" + port + "/irq");
    int value = 0;
    std::size_t at = 0;
    for (; at < line.size() && isDigit(line[at]) && value < 1024; ++at)
        value = value * 10 + (line[at] - '0');
    if (at == 0 || at != line.size())
        return std::nullopt; // "-1" (none), or nothing the kernel writes
    return value;
}

std::vector<std::string> ParportDirectory::usbPrinters() const
{
    const std::string usb = devRoot_ + "/usb";
    std::vector<std::string> found;
    for (const std::string& name : entries(usb)) {
        if (startsWith(name, "lp"))
            found.push_back(usb + "/" + name);
    }
    return found;
}

std::vector<std::string> ParportDirectory::processesWithOpen(const std::string& device) const
{
    // Only the processes this user may look into show up; that is enough to
    // name a holder run by the same user.
    std::vector<std::string> found;
    std::error_code error;
    const fs::path target = fs::weakly_canonical(device, error);
    const std::string self = std::to_string(::getpid());
    for (const std::string& pid : entries(processRoot_)) {
        if (pid.empty() || pid == self ||
            !std::all_of(pid.begin(), pid.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            continue;
        const std::string fds = processRoot_ + "/" + pid + "/fd";
        for (const std::string& fd : entries(fds)) {
            std::error_code linkError;
            if (fs::read_symlink(fds + "/" + fd, linkError) == target) {
                found.push_back("process " + pid + " (" + printable(processName(processRoot_ + "/" + pid)) + ")");
                break;
            }
        }
    }
    return found;
}

} // namespace portio
