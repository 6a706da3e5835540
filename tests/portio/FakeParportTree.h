// A stand-in for the kernel's /proc/sys/dev/parport, /dev and /proc, laid
// out in a scratch directory, for the parts that only read those trees.
#pragma once

#include "BackendSelector.h"
#include "FileDescriptor.h"
#include "TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

class FakeParportTree {
public:
    FakeParportTree() { std::filesystem::create_directories(dir_.file("proc/sys/dev/parport/default")); }

    // parportN with base-addr "base\tbase+0x400", as the kernel writes it.
    void addPort(const std::string& name, unsigned base)
    {
        const std::string port = parportProc() + "/" + name;
        std::filesystem::create_directories(port + "/devices");
        std::ofstream(port + "/base-addr") << base << "\t" << base + 0x400 << "\n";
        std::ofstream(port + "/devices/active") << "none\n";
    }
    // parportN whose base-addr holds `text` as it is.
    void addPortText(const std::string& name, const std::string& text)
    {
        const std::string port = parportProc() + "/" + name;
        std::filesystem::create_directories(port + "/devices");
        std::ofstream(port + "/base-addr") << text;
    }
    // A USB printer adapter's device node, /dev/usb/`name` (a plain file
    // stands in for it: only its name is looked at).
    void addUsbPrinter(const std::string& name)
    {
        std::filesystem::create_directories(devices() + "/usb");
        std::ofstream(devices() + "/usb/" + name);
    }
    void registerDevice(const std::string& port, const std::string& device)
    {
        std::filesystem::create_directories(parportProc() + "/" + port + "/devices/" + device);
    }
    // Who holds the port now, as devices/active names it ("none" when free).
    void setActive(const std::string& port, const std::string& device)
    {
        std::ofstream(parportProc() + "/" + port + "/devices/active") << device << "\n";
    }
    // A process with `target` open on descriptor 3.
    void addProcess(int pid, const std::string& comm, const std::string& target)
    {
        const std::string process = dir_.file("proc/" + std::to_string(pid));
        std::filesystem::create_directories(process + "/fd");
        std::ofstream(process + "/comm") << comm << "\n";
        std::filesystem::create_symlink(target, process + "/fd/3");
    }

    std::string parportProc() const { return dir_.file("proc/sys/dev/parport"); }
    std::string devices() const { return dir_.file("dev"); }
    std::string processes() const { return dir_.file("proc"); }
    std::string file(const std::string& name) const { return dir_.file(name); }

    portio::SystemPaths paths() const { return {parportProc(), devices(), processes(), dir_.file(""), pciDevices()}; }
    std::string pciDevices() const { return dir_.file("sys/bus/pci/devices"); }
    // A PCI card of class `code` at `slot` whose resource file lists `ranges`
    // ("start end flags" lines, as sysfs writes them).
    void addPciDevice(const std::string& slot, const std::string& code, const std::string& ranges)
    {
        const std::string device = pciDevices() + "/" + slot;
        std::filesystem::create_directories(device);
        std::ofstream(device + "/class") << code << "\n";
        std::ofstream(device + "/resource") << ranges;
    }
    // The modes and interrupt the kernel reports for a port ("-1": none).
    void setModesAndInterrupt(const std::string& port, const std::string& modes, const std::string& irq)
    {
        std::ofstream(parportProc() + "/" + port + "/modes") << modes << "\n";
        std::ofstream(parportProc() + "/" + port + "/irq") << irq << "\n";
    }
    // /dev/`name` (a plain file stands in for the device node: only whether
    // it is there is looked at).
    void addDeviceNode(const std::string& name)
    {
        std::filesystem::create_directories(devices());
        const std::ofstream node(devices() + "/" + name);
    }
    // A device under sys/devices (`path` below it) bound to `driver`; its
    // path.
    std::string addSysDevice(const std::string& path, const std::string& driver)
    {
        std::string device = file("sys/devices/" + path);
        std::filesystem::create_directories(device);
        std::filesystem::create_directories(file("sys/bus/drivers/" + driver));
        std::filesystem::create_symlink(file("sys/bus/drivers/" + driver), device + "/driver");
        return device;
    }
    // The files that make `device` a USB device, with its identity.
    static void makeUsbDevice(const std::string& device, const std::string& vendor, const std::string& product,
                              const std::string& maker, const std::string& model)
    {
        std::ofstream(device + "/idVendor") << vendor << "\n";
        std::ofstream(device + "/idProduct") << product << "\n";
        std::ofstream(device + "/manufacturer") << maker << "\n";
        std::ofstream(device + "/product") << model << "\n";
    }
    // sys/class/CLASS/NAME/device leading to `device`, as the kernel links it.
    void addClassDevice(const std::string& classDir, const std::string& name, const std::string& device)
    {
        const std::string entry = file("sys/class/" + classDir + "/" + name);
        std::filesystem::create_directories(entry);
        std::filesystem::create_symlink(device, entry + "/device");
    }

    // /dev/`name` as a FIFO, which opens read-write at once as the port's
    // device does and takes a flock the same way (its ppdev calls fail).
    void addLockableDevice(const std::string& name)
    {
        std::filesystem::create_directories(devices());
        ::mkfifo((devices() + "/" + name).c_str(), 0600);
    }
    // The port's device held as a Tenvaro holds it: open and locked, until
    // the descriptor closes; an empty one when the lock is held elsewhere.
    portio::FileDescriptor holdDevice(const std::string& name) const
    {
        portio::FileDescriptor fd(::open((devices() + "/" + name).c_str(), O_RDWR | O_CLOEXEC));
        if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            fd.reset();
        return fd;
    }
    // Every lock file anywhere in the scratch tree, by path.
    std::vector<std::string> lockFiles() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.file(""))) {
            if (entry.path().extension() == ".lock")
                found.push_back(entry.path().string());
        }
        return found;
    }

private:
    TempDir dir_;
};
