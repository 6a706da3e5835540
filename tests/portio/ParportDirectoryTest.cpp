// Finding a port's device by its base, and naming who holds it.
#include "ParportDirectory.h"

#include "FakeParportTree.h"

#include <gtest/gtest.h>

namespace {

using portio::ParportDirectory;

TEST(ParportDirectory, FindsThePortByTheFirstNumberOfItsBaseAddr)
{
    FakeParportTree tree;
    tree.addPort("parport0", 0x278);
    tree.addPort("parport1", 0x378);
    const ParportDirectory directory(tree.parportProc(), tree.devices(), tree.processes());

    EXPECT_EQ(directory.portAt(0x378), "parport1");
    EXPECT_EQ(directory.portAt(0x278), "parport0");
    EXPECT_EQ(directory.portAt(0x778), std::nullopt); // the second number is the ECR, not a base
    EXPECT_EQ(directory.portAt(0x3BC), std::nullopt);
    EXPECT_EQ(directory.bases(), (std::vector<std::uint32_t>{0x278, 0x378}));
    EXPECT_EQ(directory.devicePath("parport1"), tree.devices() + "/parport1");
}

TEST(ParportDirectory, UsbPrinterAdaptersAreTheLpNodesUnderUsb)
{
    FakeParportTree tree;
    tree.addUsbPrinter("lp1");
    tree.addUsbPrinter("lp0");
    tree.addUsbPrinter("hiddev0");
    const ParportDirectory directory(tree.parportProc(), tree.devices(), tree.processes());
    EXPECT_EQ(directory.usbPrinters(),
              (std::vector<std::string>{tree.devices() + "/usb/lp0", tree.devices() + "/usb/lp1"}));
    EXPECT_TRUE(ParportDirectory("/nonexistent/parport", "/nonexistent/dev").usbPrinters().empty());
}

// The modes and interrupt the kernel writes ("PCSPP,TRISTATE\n", "7\n", or
// "-1\n" for none), and nothing for anything else.
TEST(ParportDirectory, ModesAndInterruptAsTheKernelWritesThem)
{
    struct Case {
        const char* modes;
        const char* irq;
        std::vector<std::string> modesRead;
        std::optional<int> irqRead;
    };
    const Case cases[] = {
        {"PCSPP,TRISTATE,EPP", "7", {"PCSPP", "TRISTATE", "EPP"}, 7},
        {"PCSPP", "-1", {"PCSPP"}, std::nullopt},
        {"", "12", {}, 12},
        {"PCSPP,,ECP", "7x", {"PCSPP", "ECP"}, std::nullopt},
        {"PCSPP", "", {"PCSPP"}, std::nullopt},
    };
    for (const Case& c : cases) {
        FakeParportTree tree;
        tree.addPort("parport0", 0x378);
        tree.setModesAndInterrupt("parport0", c.modes, c.irq);
        const ParportDirectory directory(tree.parportProc(), tree.devices(), tree.processes());
        EXPECT_EQ(directory.modes("parport0"), c.modesRead) << c.modes;
        EXPECT_EQ(directory.interrupt("parport0"), c.irqRead) << c.irq;
        EXPECT_TRUE(directory.modes("parport1").empty());
        EXPECT_FALSE(directory.interrupt("../parport0"));
    }
}

TEST(ParportDirectory, NoDriverLoadedListsNothing)
{
    const ParportDirectory directory("/nonexistent/parport", "/nonexistent/dev", "/nonexistent/proc");
    EXPECT_EQ(directory.portAt(0x378), std::nullopt);
    EXPECT_TRUE(directory.bases().empty());
    EXPECT_TRUE(directory.holders("parport0").empty());
}

struct BaseAddrCase {
    const char* text;                  // the whole of base-addr
    std::optional<std::uint32_t> base; // none: no usable port
};

std::ostream& operator<<(std::ostream& out, const BaseAddrCase& c) { return out << '"' << c.text << '"'; }

class BaseAddr : public ::testing::TestWithParam<BaseAddrCase> {};

TEST_P(BaseAddr, IsReadExactlyOrNotAtAll)
{
    FakeParportTree tree;
    tree.addPortText("parport0", GetParam().text);
    const ParportDirectory directory(tree.parportProc(), tree.devices(), tree.processes());

    const auto expected = GetParam().base ? std::vector<std::uint32_t>{*GetParam().base} : std::vector<std::uint32_t>{};
    EXPECT_EQ(directory.bases(), expected);
    EXPECT_EQ(directory.portAt(0x378),
              GetParam().base == 0x378u ? std::optional<std::string>("parport0") : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BaseAddr,
    ::testing::Values(BaseAddrCase{"888\t1912\n", 0x378}, BaseAddrCase{"888", 0x378}, BaseAddrCase{"888\n", 0x378},
                      BaseAddrCase{"888 \t \n", 0x378}, BaseAddrCase{"0888\t1912\n", 0x378}, BaseAddrCase{"0\t0\n", 0},
                      BaseAddrCase{"65528\n", 0xFFF8},
                      // Past the last base with room for a port's registers, or no port's base at all
                      BaseAddrCase{"65535\n", std::nullopt}, BaseAddrCase{"65532\n", std::nullopt},
                      BaseAddrCase{"889\t1913\n", std::nullopt}, BaseAddrCase{"890\n", std::nullopt},
                      // A second line is not the kernel's
                      BaseAddrCase{"888\n999", std::nullopt}, BaseAddrCase{"888\n999\n", std::nullopt},
                      BaseAddrCase{"888\n\n", std::nullopt}, BaseAddrCase{"888\t1912\n\t0\n", std::nullopt},
                      // 2^32 + 888: wraps to 0x378 in 32 bits
                      BaseAddrCase{"4294968184\t1912\n", std::nullopt}, BaseAddrCase{"65536\n", std::nullopt},
                      BaseAddrCase{"66424\n", std::nullopt}, BaseAddrCase{"99999999999999999999888\n", std::nullopt},
                      BaseAddrCase{"888garbage\n", std::nullopt}, BaseAddrCase{"888\tgarbage\n", std::nullopt},
                      BaseAddrCase{"888.0\n", std::nullopt}, BaseAddrCase{"0x378\n", std::nullopt},
                      BaseAddrCase{"-888\n", std::nullopt}, BaseAddrCase{"-4294966408\n", std::nullopt},
                      BaseAddrCase{"+888\n", std::nullopt}, BaseAddrCase{" 888\n", std::nullopt},
                      BaseAddrCase{"\n888\n", std::nullopt}, BaseAddrCase{"", std::nullopt},
                      BaseAddrCase{"\t1912\n", std::nullopt}));

struct HolderCase {
    const char* registered; // entry under devices/
    const char* described;  // part of the description
};

class Holders : public ::testing::TestWithParam<HolderCase> {};

TEST_P(Holders, NameWhoIsRegistered)
{
    FakeParportTree tree;
    tree.addPort("parport0", 0x378);
    tree.registerDevice("parport0", GetParam().registered);
    tree.addProcess(4242, "holder", tree.devices() + "/parport0");
    tree.addProcess(4343, "bystander", "/dev/null");
    const ParportDirectory directory(tree.parportProc(), tree.devices(), tree.processes());

    const std::vector<std::string> holders = directory.holders("parport0");
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_NE(holders[0].find(GetParam().described), std::string::npos) << holders[0];
}

INSTANTIATE_TEST_SUITE_P(Devices, Holders,
                         ::testing::Values(HolderCase{"lp0", "the lp printer driver (lp0)"},
                                           HolderCase{"ppdev0", "process 4242 (holder)"},
                                           HolderCase{"plip0", "the plip0 driver"}));

TEST(ParportDirectory, ThePrinterDriverHoldingThePortIsSaidToBePrinting)
{
    FakeParportTree tree;
    tree.addPort("parport0", 0x378);
    tree.registerDevice("parport0", "lp0");
    tree.setActive("parport0", "lp0");
    const ParportDirectory directory(tree.parportProc(), tree.devices(), tree.processes());

    EXPECT_EQ(directory.holders("parport0"), std::vector<std::string>{"the lp printer driver (lp0), printing"});
}

TEST(ParportDirectory, AClaimantListedOnlyAsActiveIsNamedBesideThePrinterDriver)
{
    FakeParportTree tree;
    tree.addPort("parport0", 0x378);
    tree.registerDevice("parport0", "lp0");
    tree.setActive("parport0", "ppdev0");
    tree.addProcess(4242, "holder", tree.devices() + "/parport0");
    const ParportDirectory directory(tree.parportProc(), tree.devices(), tree.processes());

    const std::vector<std::string> holders = directory.holders("parport0");
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[0], "the lp printer driver (lp0)");
    EXPECT_NE(holders[1].find("process 4242 (holder)"), std::string::npos) << holders[1];
}

// Beside whom a claim is granted without waiting: the printer driver alone,
// while it sends nothing.
struct BesideCase {
    std::vector<std::string> registered;
    const char* active;
    bool idlePrinterOnly;
};

class BesidePrinter : public ::testing::TestWithParam<BesideCase> {};

TEST_P(BesidePrinter, OnlyAnIdlePrinterDriverCounts)
{
    FakeParportTree tree;
    tree.addPort("parport0", 0x378);
    for (const std::string& device : GetParam().registered)
        tree.registerDevice("parport0", device);
    tree.setActive("parport0", GetParam().active);
    const ParportDirectory directory(tree.parportProc(), tree.devices(), tree.processes());

    EXPECT_EQ(directory.onlyIdlePrinterDriver("parport0"), GetParam().idlePrinterOnly);
}

INSTANTIATE_TEST_SUITE_P(Registered, BesidePrinter,
                         ::testing::Values(BesideCase{{"lp0"}, "none", true}, BesideCase{{"lp0"}, "lp0", false},
                                           BesideCase{{"lp0", "ppdev0"}, "none", false},
                                           BesideCase{{"lp0", "ppdev0"}, "ppdev0", false},
                                           BesideCase{{"plip0"}, "none", false}, BesideCase{{}, "none", false}));

// A holder's process name is whatever that program set (prctl, exec of a
// file named so): never a terminal command in Tenvaro's messages.
TEST(ParportDirectory, AHoldersNameIsShownWithItsControlCharactersEscaped)
{
    FakeParportTree tree;
    tree.addPort("parport0", 0x378);
    tree.registerDevice("parport0", "ppdev0");
    tree.addProcess(4242, "\x1b]0;owned\x07\x1b[2J\nx", tree.devices() + "/parport0");
    const ParportDirectory directory(tree.parportProc(), tree.devices(), tree.processes());

    const std::vector<std::string> holders = directory.holders("parport0");
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_NE(holders[0].find("process 4242 (\\x1B]0;owned\\x07\\x1B[2J\\x0Ax)"), std::string::npos) << holders[0];
    for (const char c : holders[0])
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << holders[0];
}

} // namespace
