// check over a prepared tree (/proc, /dev and /sys under one root): each
// port's base, driver, modes, interrupt, holders and verdicts for this user
// and root; a card no driver took with its command, one the driver took
// named by its port; a USB printer adapter and a uss720 port named with
// their USB identity. Read back from the text (field by field) and from the
// JSON (parsed), so that both carry the same facts.
#include "MachineCheck.h"
#include "CheckOutput.h"
#include "FakeParportTree.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <map>
#include <sstream>

namespace {

// "port parport0" → {"ppdev": "works", ...}: each "  field: value" line's
// value up to its first ", " (the code, for a verdict).
using Blocks = std::map<std::string, std::multimap<std::string, std::string>>;

Blocks blocksOf(const std::string& text)
{
    Blocks blocks;
    std::istringstream in(text);
    std::string current;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  ", 0) != 0) {
            current = line;
            blocks[current];
            continue;
        }
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        const std::string value = line.substr(colon + 2);
        blocks[current].emplace(line.substr(2, colon - 2), value.substr(0, value.find(", ")));
    }
    return blocks;
}

std::string field(const Blocks& blocks, const std::string& block, const std::string& name)
{
    const auto found = blocks.find(block);
    if (found == blocks.end())
        return "<no block " + block + ">";
    const auto value = found->second.find(name);
    return value == found->second.end() ? "<none>" : value->second;
}

// The tree's root, as a root directory is given: without a slash at the end.
std::string root(const FakeParportTree& tree) { return tree.file("x").substr(0, tree.file("x").size() - 2); }

class MachineCheckTest : public testing::Test {
protected:
    MachineCheckTest()
    {
        // parport0: the board's port, free, through its PnP device.
        addPort("parport0", 0x378, "PCSPP,TRISTATE,EPP", "7", "pnp0/00:05", "parport_pc");
        // parport1: a PCI card's port, the idle printer driver on it.
        addPort("parport1", 0xD010, "PCSPP,TRISTATE", "-1", "pci0000:00/0000:03:00.0", "parport_pc");
        tree.registerDevice("parport1", "lp0");
        // parport2: a program has it through ppdev.
        addPort("parport2", 0xE800, "PCSPP", "-1", "platform/parport_pc.59392", "parport_pc");
        tree.registerDevice("parport2", "ppdev2");
        tree.setActive("parport2", "ppdev2");
        tree.addProcess(4242, "scope-trigger", tree.devices() + "/parport2");
        // parport3: its device closed to this user.
        addPort("parport3", 0xBC00, "PCSPP", "5", "pnp0/00:06", "parport_pc");
        // parport4: a USB adapter the kernel makes a parallel port.
        tree.addPort("parport4", 0);
        tree.setModesAndInterrupt("parport4", "PCSPP,TRISTATE,EPP,ECP,COMPAT", "-1");
        tree.addDeviceNode("parport4");
        const std::string usb = tree.addSysDevice("pci0000:00/usb1/1-1", "usb");
        FakeParportTree::makeUsbDevice(usb, "047e", "1001", "Acme", "USB-Parallel 720");
        tree.addSysDevice("pci0000:00/usb1/1-1/1-1:1.0", "uss720");
        tree.addClassDevice("ppdev", "parport4", usb);
        // parport5: ppdev not loaded, so no device and no driver named.
        tree.addPort("parport5", 0x278);
        // parport6: a uss720 port whose class device leads to the adapter's
        // interface rather than to the USB device.
        tree.addPort("parport6", 0);
        tree.addDeviceNode("parport6");
        const std::string other = tree.addSysDevice("pci0000:00/usb1/1-3", "usb");
        FakeParportTree::makeUsbDevice(other, "1a86", "7584", "", "");
        tree.addClassDevice("ppdev", "parport6", tree.addSysDevice("pci0000:00/usb1/1-3/1-3:1.0", "uss720"));

        tree.addPciDevice("0000:03:00.0", "0x070102", "0x000000000000d010 0x000000000000d017 0x0000000000040101\n");
        tree.addPciDevice("0000:04:00.0", "0x070101",
                          "0x000000000000c010 0x000000000000c017 0x0000000000040101\n"
                          "0x000000000000c000 0x000000000000c007 0x0000000000040101\n");
        tree.addPciDevice("0000:05:00.0", "0x070002", "0x000000000000b000 0x000000000000b007 0x0000000000040101\n");

        tree.addUsbPrinter("lp0");
        const std::string printer = tree.addSysDevice("pci0000:00/usb1/1-2", "usb");
        FakeParportTree::makeUsbDevice(printer, "067b", "2305", "Prolific", "IEEE-1284 Controller");
        tree.addClassDevice("usbmisc", "lp0", tree.addSysDevice("pci0000:00/usb1/1-2/1-2:1.0", "usblp"));
    }

    void addPort(const std::string& name, unsigned base, const std::string& modes, const std::string& irq,
                 const std::string& device, const std::string& driver)
    {
        tree.addPort(name, base);
        tree.setModesAndInterrupt(name, modes, irq);
        tree.addDeviceNode(name);
        tree.addClassDevice("ppdev", name, tree.addSysDevice(device, driver));
    }

    CheckReport report(bool privileged) const
    {
        MachineCheck::Viewer viewer{privileged, [this](const std::string& device) {
                                        return device == tree.devices() + "/parport3" ? EACCES : 0;
                                    }};
        return MachineCheck(root(tree), viewer).report(nullptr);
    }

    FakeParportTree tree;
};

struct PortCase {
    const char* name;
    const char* base;
    const char* driver;
    const char* modes;
    const char* interrupt;
    const char* holders; // "free", or a word the holders name
    const char* ppdev;
    const char* direct; // for a user without privileges
    const char* directPrivileged;
    const char* asRoot;
    bool missing; // neither way works for this user
};

const PortCase kPorts[] = {
    {"parport0", "0x378", "parport_pc", "PCSPP,TRISTATE,EPP", "7", "free", "works", "needs-root", "works",
     "ppdev works", false},
    {"parport1", "0xD010", "parport_pc", "PCSPP,TRISTATE", "none", "lp0", "works", "held", "held", "ppdev works",
     false},
    {"parport2", "0xE800", "parport_pc", "PCSPP", "none", "scope-trigger", "held", "held", "held", "ppdev held", true},
    {"parport3", "0xBC00", "parport_pc", "PCSPP", "5", "free", "not-permitted", "needs-root", "works", "ppdev works",
     true},
    {"parport4", "none", "uss720", "PCSPP,TRISTATE,EPP,ECP,COMPAT", "none", "free", "works", "no-registers",
     "no-registers", "ppdev works", false},
    {"parport5", "0x278", "unknown", "none reported", "none", "free", "no-device", "needs-root", "works",
     "ppdev no-device", true},
    {"parport6", "none", "uss720", "none reported", "none", "free", "works", "no-registers", "no-registers",
     "ppdev works", false},
};

TEST_F(MachineCheckTest, EachPortsFactsAndVerdictsInTheText)
{
    for (const bool privileged : {false, true}) {
        const Blocks blocks = blocksOf(CheckOutput::text(report(privileged)));
        for (const PortCase& port : kPorts) {
            const std::string block = std::string("port ") + port.name;
            SCOPED_TRACE(block + (privileged ? " privileged" : ""));
            EXPECT_EQ(field(blocks, block, "device"), tree.devices() + "/" + port.name);
            EXPECT_EQ(field(blocks, block, "base"), port.base);
            EXPECT_EQ(field(blocks, block, "driver"), port.driver);
            EXPECT_EQ(field(blocks, block, "modes"), port.modes);
            EXPECT_EQ(field(blocks, block, "interrupt"), port.interrupt);
            EXPECT_NE(field(blocks, block, "holders").find(port.holders), std::string::npos)
                << field(blocks, block, "holders");
            EXPECT_EQ(field(blocks, block, "ppdev"), port.ppdev);
            EXPECT_EQ(field(blocks, block, "direct"), privileged ? port.directPrivileged : port.direct);
            EXPECT_EQ(field(blocks, block, "as root"), port.asRoot);
            const bool directWorks = privileged && std::string(port.directPrivileged) == "works";
            EXPECT_EQ(field(blocks, block, "missing") != "<none>", port.missing && !directWorks);
        }
        EXPECT_EQ(field(blocks, "port parport0", "default"), "yes");
        EXPECT_EQ(field(blocks, "port parport1", "default"), "no");
    }
}

TEST_F(MachineCheckTest, TheJsonCarriesTheSameFacts)
{
    const CheckReport facts = report(false);
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(CheckOutput::json(facts)));
    ASSERT_TRUE(document.isObject());
    const QJsonArray ports = document.object()["ports"].toArray();
    ASSERT_EQ(ports.size(), qsizetype(std::size(kPorts)));
    for (qsizetype i = 0; i < ports.size(); ++i) {
        const QJsonObject port = ports[i].toObject();
        const PortReport& expected = facts.ports[std::size_t(i)];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(port["name"].toString().toStdString(), kPorts[i].name);
        EXPECT_EQ(port["base"].toInteger(), qint64(expected.base));
        EXPECT_EQ(port["interrupt"].isNull(), !expected.interrupt);
        EXPECT_EQ(port["modes"].toArray().size(), qsizetype(expected.modes.size()));
        EXPECT_EQ(port["holders"].toArray().size(), qsizetype(expected.holders.size()));
        EXPECT_EQ(port["ppdev"]["user"].toString().toStdString(), kPorts[i].ppdev);
        EXPECT_EQ(port["ppdev"]["root"].toString().toStdString(), CheckOutput::code(expected.ppdevRoot));
        EXPECT_EQ(port["direct"]["user"].toString().toStdString(), kPorts[i].direct);
        EXPECT_EQ(port["missing"].isNull(), !kPorts[i].missing);
        EXPECT_EQ(port["usb_parallel"].toBool(), expected.usbParallel);
    }
    const QJsonObject adapter = ports[4].toObject();
    EXPECT_EQ(adapter["driver"].toString(), "uss720");
    EXPECT_EQ(adapter["usb"]["vendor_id"].toString(), "047e");
    EXPECT_EQ(adapter["usb"]["product"].toString(), "USB-Parallel 720");
    EXPECT_TRUE(ports[5].toObject()["driver"].isNull());
    const QJsonObject throughInterface = ports[6].toObject();
    EXPECT_TRUE(throughInterface["usb_parallel"].toBool());
    EXPECT_EQ(throughInterface["usb"]["vendor_id"].toString(), "1a86");

    const QJsonArray cards = document.object()["cards"].toArray();
    ASSERT_EQ(cards.size(), 2) << "a PCI device of another class is no parallel card";
    EXPECT_EQ(cards[0]["slot"].toString(), "0000:03:00.0");
    EXPECT_EQ(cards[0]["port"].toString(), "parport1");
    EXPECT_TRUE(cards[0]["command"].isNull());
    EXPECT_EQ(cards[1]["slot"].toString(), "0000:04:00.0");
    EXPECT_TRUE(cards[1]["port"].isNull());
    ASSERT_EQ(cards[1]["io"].toArray().size(), 2);
    EXPECT_EQ(cards[1]["io"][0]["first"].toInteger(), 0xC010);
    EXPECT_EQ(cards[1]["io"][1]["last"].toInteger(), 0xC007);
    EXPECT_EQ(cards[1]["command"].toString().toStdString(), facts.cards[1].command);

    const QJsonArray printers = document.object()["usb_printers"].toArray();
    ASSERT_EQ(printers.size(), 1);
    EXPECT_EQ(printers[0]["device"].toString().toStdString(), tree.devices() + "/usb/lp0");
    EXPECT_EQ(printers[0]["usb"]["vendor_id"].toString(), "067b");
    EXPECT_EQ(printers[0]["usb"]["product_id"].toString(), "2305");
    EXPECT_EQ(printers[0]["usb"]["manufacturer"].toString(), "Prolific");
    EXPECT_FALSE(printers[0]["lines_settable"].toBool());
}

TEST_F(MachineCheckTest, TheTextNamesTheUsbAdaptersAndTheCardNoDriverTook)
{
    const Blocks blocks = blocksOf(CheckOutput::text(report(false)));
    const std::string printer = "usb-printer " + tree.devices() + "/usb/lp0";
    EXPECT_EQ(field(blocks, printer, "usb").substr(0, 9), "067b:2305");
    EXPECT_NE(field(blocks, printer, "lines"), "<none>");
    EXPECT_EQ(field(blocks, "port parport4", "usb").substr(0, 9), "047e:1001");
    EXPECT_NE(field(blocks, "port parport4", "speed"), "<none>");
    EXPECT_EQ(field(blocks, "port parport0", "speed"), "<none>");
    EXPECT_EQ(field(blocks, "card 0000:04:00.0", "io"), "0xC010-0xC017 0xC000-0xC007");
    EXPECT_EQ(field(blocks, "card 0000:03:00.0", "port"), "parport1");
    EXPECT_NE(field(blocks, "card 0000:04:00.0", "command").find("io=0x378,0xd010,0xe800,0xbc00,0x278,0xc010"),
              std::string::npos)
        << field(blocks, "card 0000:04:00.0", "command");
}

// The command that gives a card to the driver: the driver's own options when
// it has no port yet; else a reload naming its ports again, with their
// interrupts, and the modules on them unloaded first and loaded again.
TEST(DriverCommand, LoadsOrReloadsTheDriverWithEveryBase)
{
    EXPECT_EQ(MachineCheck::driverCommand(0xD010, {}, false), "sudo modprobe parport_pc io=0xd010 irq=none");
    // Loaded at boot with no port of its own: a base counts only when it loads again.
    EXPECT_EQ(MachineCheck::driverCommand(0xD010, {}, true),
              "sudo modprobe -r parport_pc && sudo modprobe parport_pc io=0xd010 irq=none");
    PortReport board;
    board.base = 0x378;
    board.interrupt = 7;
    board.holders = {"the lp printer driver (lp0)"};
    PortReport adapter;
    adapter.usbParallel = true;
    adapter.ppdevRoot = Reach::NoDevice;
    EXPECT_EQ(MachineCheck::driverCommand(0xD010, {board, adapter}, true),
              "sudo modprobe -r lp ppdev parport_pc && sudo modprobe parport_pc io=0x378,0xd010 irq=7,none && sudo "
              "modprobe -a lp ppdev");
}

TEST(MachineCheckEmpty, AnEmptyTreeReportsNothingAndSaysSo)
{
    FakeParportTree tree;
    const CheckReport report = MachineCheck(root(tree), {false, {}}).report(nullptr);
    EXPECT_TRUE(report.ports.empty());
    EXPECT_TRUE(report.cards.empty());
    EXPECT_TRUE(report.usbPrinters.empty());
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(CheckOutput::json(report)));
    EXPECT_TRUE(document.object()["ports"].toArray().isEmpty());
}

} // namespace
