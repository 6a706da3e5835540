// Which driver the kernel gave a port's registers to: direct access keeps
// off every one but a parallel port's, before it reads or asks for anything.
#include "IoPortTable.h"
#include "DirectPort.h"
#include "DirectRefusal.h"

#include "FakeParportTree.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace {

using portio::IoPortTable;

// A PC's /proc/ioports: the board's own devices, two ports on the ISA bus
// and one on a PCI card, a serial port beside each, and a PCI device with
// and without a driver.
constexpr const char* kTable = "0000-0cf7 : PCI Bus 0000:00\n"
                               "  0000-001f : dma1\n"
                               "  0060-0060 : keyboard\n"
                               "  0278-027a : parport1\n"
                               "  02f8-02ff : serial\n"
                               "  0378-037a : parport0\n"
                               "  03c0-03df : vga+\n"
                               "  03f8-03ff : serial\n"
                               "  0778-077a : parport0\n"
                               "0cf8-0cff : PCI conf1\n"
                               "0d00-ffff : PCI Bus 0000:00\n"
                               "  1000-107f : 0000:00:1f.0\n"
                               "    1000-1003 : ACPI PM1a_EVT_BLK\n"
                               "  d000-dfff : PCI Bus 0000:05\n"
                               "    d010-d017 : 0000:05:00.0\n"
                               "      d010-d012 : parport2\n"
                               "    d020-d027 : 0000:05:00.1\n"
                               "  e000-e01f : 0000:00:1f.3\n"
                               "    e000-e01f : i801_smbus\n";

struct OwnerCase {
    std::uint32_t base;
    const char* owner; // empty: nobody but a parallel port
};

std::ostream& operator<<(std::ostream& out, const OwnerCase& c) { return out << std::hex << "0x" << c.base; }

class ForeignOwner : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(ForeignOwner, IsTheDriverHoldingAnyOfTheThreeRegisters)
{
    TempDir dir;
    std::ofstream(dir.file("ioports")) << kTable;
    const IoPortTable table(dir.file("ioports"));
    const std::optional<IoPortTable::Range> owner = table.foreignOwner(GetParam().base, GetParam().base + 2);
    EXPECT_EQ(owner ? owner->owner : "", GetParam().owner);
}

INSTANTIATE_TEST_SUITE_P(Bases, ForeignOwner,
                         ::testing::Values(OwnerCase{0x378, ""}, OwnerCase{0x278, ""}, OwnerCase{0x778, ""},
                                           OwnerCase{0x3BC, ""}, OwnerCase{0xD010, ""}, OwnerCase{0xD020, ""},
                                           OwnerCase{0x3F4, ""}, OwnerCase{0x3F8, "serial"}, OwnerCase{0x3FC, "serial"},
                                           OwnerCase{0x2F8, "serial"}, OwnerCase{0x3DC, "vga+"},
                                           OwnerCase{0x1000, "ACPI PM1a_EVT_BLK"}, OwnerCase{0xE000, "i801_smbus"}));

// The kernel shows addresses only to CAP_SYS_ADMIN; everyone else reads
// zeros, which name no owner and so must not be taken to mean "none".
constexpr const char* kBlindTable = "0000-0000 : PCI Bus 0000:00\n"
                                    "  0000-0000 : serial\n"
                                    "  0000-0000 : parport0\n";

TEST(IoPortTable, SaysWhetherItShowsOwners)
{
    TempDir dir;
    std::ofstream(dir.file("full")) << kTable;
    std::ofstream(dir.file("blind")) << kBlindTable;
    std::ofstream(dir.file("empty")) << "";
    EXPECT_TRUE(IoPortTable(dir.file("full")).showsOwners());
    EXPECT_FALSE(IoPortTable(dir.file("blind")).showsOwners());
    EXPECT_FALSE(IoPortTable(dir.file("empty")).showsOwners());
    EXPECT_FALSE(IoPortTable(dir.file("missing")).showsOwners());
}

// A table that cannot show owners (a program given CAP_SYS_RAWIO alone, as
// its manual page once suggested) refuses every base the parport driver does
// not list, the serial port's above all, before ioperm is asked for; a port
// the driver lists is its own, so no other driver's registers lie there.
struct BlindCase {
    const char* name;
    std::uint32_t base;
    const char* table; // "blind", "missing" or "empty"
    bool refused;
};

std::ostream& operator<<(std::ostream& out, const BlindCase& c) { return out << c.name; }

class BlindTable : public ::testing::TestWithParam<BlindCase> {};

TEST_P(BlindTable, RefusesWhatTheParportDriverDoesNotList)
{
    TempDir dir;
    std::ofstream(dir.file("blind")) << kBlindTable;
    std::ofstream(dir.file("empty")) << "";
    FakeParportTree tree;
    tree.addPort("parport0", 0x378);
    const std::string reason = directRefusal(GetParam().base, dir.file(GetParam().table), tree.parportProc());
    if (reason.find("only on x86") != std::string::npos)
        GTEST_SKIP() << reason;
    const bool blindRefusal = reason.find("CAP_SYS_ADMIN") != std::string::npos;
    EXPECT_EQ(blindRefusal, GetParam().refused) << reason;
    if (GetParam().refused) {
        EXPECT_NE(reason.find("ppdev"), std::string::npos) << reason;
        EXPECT_NE(reason.find("sudo"), std::string::npos) << reason;
        EXPECT_EQ(reason.find("ioperm"), std::string::npos) << "ioperm was asked for: " << reason;
    }
}

INSTANTIATE_TEST_SUITE_P(Bases, BlindTable,
                         ::testing::Values(BlindCase{"serial_port", 0x3F8, "blind", true},
                                           BlindCase{"fourth_serial_port", 0x2E8, "blind", true},
                                           BlindCase{"unlisted_parallel_base", 0x278, "blind", true},
                                           BlindCase{"unreadable_table", 0x3F8, "missing", true},
                                           BlindCase{"empty_table", 0x2F8, "empty", true},
                                           BlindCase{"listed_port", 0x378, "blind", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DirectPort, ABaseAnotherDriverOwnsIsRefusedNamingItBeforeIopermIsAskedFor)
{
    TempDir dir;
    std::ofstream(dir.file("ioports")) << kTable << "  0100-0103 : \x1b[2Jdrv\n";
    for (const auto& [base, says] : {std::pair<std::uint32_t, std::string>{0x3F8, "belongs to serial: the kernel gave "
                                                                                  "0x3F8-0x3FF to it"},
                                     {0x100, "belongs to \\x1B[2Jdrv"}}) {
        const std::string reason = directRefusal(base, dir.file("ioports"));
        if (reason.find("only on x86") != std::string::npos)
            GTEST_SKIP() << reason;
        EXPECT_NE(reason.find(says), std::string::npos) << reason;
        EXPECT_NE(reason.find("TENVARO_PORT"), std::string::npos) << reason;
        EXPECT_EQ(reason.find("ioperm"), std::string::npos) << "ioperm was asked for: " << reason;
    }
}

} // namespace
