// list over a scratch /proc/sys/dev/parport and /dev: one line per port the
// kernel lists, its fields in order, the default marked where TENVARO_PORT
// points, the holders named, and the device's absence told.
#include "PortList.h"
#include "FakeParportTree.h"
#include "PortError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> found;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        found.push_back(field);
    return found;
}

class PortListTest : public testing::Test {
protected:
    PortListTest()
    {
        tree.addPort("parport0", 0x378);
        tree.addPort("parport1", 0xD010);
        tree.registerDevice("parport1", "lp0");
        std::ofstream(tree.devices() + "/parport0"); // parport1 has no device node
    }

    std::vector<std::vector<std::string>> listed(const char* portVariable) const
    {
        const portio::ParportDirectory directory(tree.parportProc(), tree.devices(), tree.processes());
        std::vector<std::vector<std::string>> rows;
        for (const std::string& line : PortList(directory).lines(portVariable))
            rows.push_back(fields(line));
        return rows;
    }

    FakeParportTree tree;
};

TEST_F(PortListTest, OneLinePerPortWithItsNameDeviceBaseAndHolders)
{
    const auto rows = listed(nullptr);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 6u);
    ASSERT_EQ(rows[1].size(), 6u);
    EXPECT_EQ(rows[0][0], "parport0");
    EXPECT_EQ(rows[0][1], tree.devices() + "/parport0");
    EXPECT_EQ(rows[0][2], "0x378");
    EXPECT_EQ(rows[0][4], "free");
    EXPECT_EQ(rows[1][0], "parport1");
    EXPECT_EQ(rows[1][2], "0xD010");
    EXPECT_NE(rows[1][4].find("lp0"), std::string::npos) << rows[1][4];
    EXPECT_NE(rows[1][5].find(tree.devices() + "/parport1"), std::string::npos) << "the missing device is named";
}

TEST_F(PortListTest, TheDefaultFollowsTheVariable)
{
    struct Row {
        const char* value;
        std::size_t chosen;
    };
    for (const Row& row : {Row{nullptr, 0}, Row{"0x378", 0}, Row{"0xD010", 1}, Row{"parport1", 1}}) {
        const auto rows = listed(row.value);
        ASSERT_EQ(rows.size(), 2u);
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i][3] == "default", i == row.chosen) << (row.value ? row.value : "unset") << " " << i;
    }
}

// Without a port at 0x378, the default is the one Tenvaro drives: the
// first the kernel lists.
TEST(PortListDefault, WithoutAPortAt0x378IsTheFirstTheKernelLists)
{
    FakeParportTree tree;
    tree.addPort("parport0", 0xD010);
    tree.addPort("parport1", 0xE800);
    const portio::ParportDirectory directory(tree.parportProc(), tree.devices(), tree.processes());
    const std::vector<std::string> lines = PortList(directory).lines(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\t0xD010\tdefault\t"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].find("default"), std::string::npos) << lines[1];
}

TEST_F(PortListTest, ABadVariableIsRefusedAsABadConfiguration)
{
    try {
        listed("378");
        FAIL() << "accepted";
    } catch (const portio::PortError& refused) {
        EXPECT_EQ(refused.exitCode(), 2);
    }
}

} // namespace
