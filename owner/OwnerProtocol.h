// What a port's owner and its clients say to each other over a
// SOCK_SEQPACKET socket: one message a request, one a reply.
//
// The driving client (the program that started the owner) holds the other
// end of a socket pair; read-only clients connect to a listening socket, an
// abstract name that carries the pid of the program holding the port (the
// one a refusal names): the owner's for the program it serves, or the
// program's own where it holds the port itself. Both sides are
// on one machine and of one build, so the structures go as they are.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace owner {

enum class Op : std::uint8_t {
    Read = 1,      // one register: address
    Write = 2,     // one register: address, value; replied once it took effect
    Done = 3,      // the client put the port back itself (or keeps it as it is): no restore, the owner ends
    Registers = 4, // data, status and control, read at one moment: what a read-only client may ask
};

struct Request {
    Op op = Op::Read;
    std::uint8_t value = 0;
    std::uint16_t reserved = 0;
    std::uint32_t address = 0;
};

// A fault a backend reported while serving the request (see FaultReport.h):
// the client tells it as its own.
enum class FaultNote : std::uint8_t { None = 0, Reported = 1, Ended = 2 };

struct Reply {
    bool ok = true;              // false: the register could not be read
    std::uint8_t value = 0;      // a Read's byte
    std::uint8_t registers[3]{}; // a Registers' data, status and control bytes
    FaultNote fault = FaultNote::None;
    std::uint16_t faultLength = 0; // the fault's text follows the structure
    std::uint32_t base = 0;        // a Registers' port base, for a reader to address it
};

// The most a reply's fault text may carry; longer text is cut.
constexpr std::size_t kMaxFaultText = 2048;
// The most a start message may carry (see OwnerStart).
constexpr std::size_t kMaxStartMessage = 65536;

// The descriptor the driving client's end of the pair has in the owner.
constexpr int kClientDescriptor = 3;

// The abstract socket name readers of the port held by program `pid` connect
// to ("\0tenvaro-owner-1234").
std::string listenerName(pid_t pid);

} // namespace owner
