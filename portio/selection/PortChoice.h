// Which parallel port Tenvaro drives, from the variable TENVARO_PORT: a base
// address in hex (0x278, 0xD010) or a ppdev device (parport1,
// /dev/parport1), which stands for the base the kernel lists for it. Unset,
// the port the machine has: the first standard port (0x378) when there is
// one there or the kernel lists none at all, else the first one the kernel
// lists (a PCI card's, at 0xD010 say). Read once, into the ChosenPort that is
// handed down to the backend. Every program that drives or shows a port by
// default chooses it here.
#pragma once

#include "ChosenPort.h"
#include "PortError.h"
#include "PortLayout.h"
#include "PortText.h"

#include <cstdint>
#include <functional>
#include <string>

namespace portio {

class ParportDirectory;

struct PortChoice {
    static constexpr const char* kVariable = kPortVariable;
    // The port the controller addresses, so that by default nothing moves.
    static constexpr std::uint32_t kDefaultBase = PortLayout::kStandardBase;
    // Where a base can be (see PortLayout): writing to an address between
    // as a port's data register would reach whatever lies there.
    static constexpr std::uint32_t kHighestBase = PortLayout::kHighestBase;
    static constexpr std::uint32_t kBaseAlignment = PortLayout::kBaseAlignment;
    static constexpr const char* kForms =
        "a base in hex, a multiple of 4 up to 0xFFF8, such as 0x378, or a device such as parport1";

    // `value` as the environment gives it (null when unset). Looks a device
    // up in `directory`. Throws PortError (BadConfiguration) when the value
    // is not one of the accepted forms, or names a device the kernel does
    // not list; the message names the variable and the forms.
    static ChosenPort parse(const char* value, const ParportDirectory& directory);

    // Whether the hardware answers at a base, for direct access, where a
    // port the kernel's driver never probed may still be there.
    using Probe = std::function<bool(std::uint32_t base)>;

    struct Choice {
        ChosenPort port;
        // Set when the port was chosen for the user, not at 0x378: one line
        // naming it, for stderr.
        std::string note;
    };

    // As parse, and with `value` unset the port the machine has (see above);
    // `probe`, when given, is asked about 0x378 before the kernel's list is
    // followed elsewhere.
    static Choice choose(const char* value, const ParportDirectory& directory, const Probe& probe = {});
};

} // namespace portio
