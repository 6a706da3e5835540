// Faults after start reach the handler once per distinct fault, however
// often the access that meets them is repeated, until the access works again.
#include "FaultReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ReportFault, EachDistinctFaultOnce)
{
    std::vector<std::string> seen;
    portio::setFaultHandler([&seen](const std::string& message) { seen.push_back(message); });
    for (int access = 0; access < 5; ++access) {
        portio::reportFault("write the test port: No space left on device");
        portio::reportFault("read the test port: Input/output error");
    }
    portio::setFaultHandler(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"write the test port: No space left on device",
                                              "read the test port: Input/output error"}));
}

TEST(ReportFault, AFaultThatEndedIsToldAgainWhenItComesBack)
{
    std::vector<std::string> seen;
    portio::setFaultHandler([&seen](const std::string& message) { seen.push_back(message); });
    const std::string fault = "read the ended test port: Input/output error";
    portio::reportFault(fault);
    portio::reportFault(fault);
    portio::endFault(fault);
    portio::reportFault(fault);
    portio::reportFault(fault);
    portio::endFault("a fault never told");
    portio::setFaultHandler(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{fault, fault}));
}

} // namespace
