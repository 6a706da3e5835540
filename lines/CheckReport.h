// What check found on this machine, as facts: every parallel port the
// kernel lists and how it can be reached, every PCI parallel card with its
// I/O ranges (and the command that gives it to the driver when no driver
// took it), and the USB printer adapters. CheckOutput words it, as text or
// as JSON; tests read the facts.
#pragma once

#include "SysfsPorts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How one way reaches a port, for one user.
enum class Reach {
    Works,
    NoDevice,     // ppdev: the device node is missing (ppdev not loaded)
    NotPermitted, // ppdev: the device is not open to this user
    Held,         // another driver or program is registered on the port
    NeedsRoot,    // direct: needs root or CAP_SYS_RAWIO
    OtherDriver,  // direct: another driver owns the port's registers
    NoRegisters,  // direct: the port has no registers in the I/O space (a USB adapter)
};

struct PortReport {
    std::string name;   // "parport0"
    std::string device; // "/dev/parport0"
    std::uint32_t base = 0;
    std::string driver; // as sysfs names it; empty when it does not say
    std::vector<std::string> modes;
    std::optional<int> interrupt;
    std::vector<std::string> holders; // in words, as list shows them
    bool idlePrinterOnly = false;     // the printer driver only, not printing: ppdev claims beside it
    Reach ppdevUser = Reach::Works;
    Reach ppdevRoot = Reach::Works;
    Reach directUser = Reach::Works;
    Reach directRoot = Reach::Works;
    bool isDefault = false; // the port the other commands drive when none is named
    std::optional<portio::SysfsPorts::UsbIdentity> usb;
    bool usbParallel = false; // a USB adapter the kernel makes a parallel port (uss720)
};

struct CardReport {
    std::string slot; // "0000:03:00.0"
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ioRanges;
    std::string takenAs; // the port the driver made of it ("parport1"); empty when none
    std::string command; // what gives the card to the driver, when none took it
};

struct UsbPrinterReport {
    std::string device; // "/dev/usb/lp0"
    std::optional<portio::SysfsPorts::UsbIdentity> usb;
};

struct CheckReport {
    std::vector<PortReport> ports;
    std::vector<CardReport> cards;
    std::vector<UsbPrinterReport> usbPrinters;
    bool privileged = false; // this process may access I/O ports directly
};
