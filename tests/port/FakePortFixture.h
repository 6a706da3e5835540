// Puts a recording fake behind the port operations for one test and takes it
// away afterwards.
#pragma once

#include "BackendSlot.h"
#include "ControllerCalls.h"
#include "RecordingPort.h"

#include <gtest/gtest.h>

#include <memory>

class FakePortFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto fake = std::make_unique<portio::RecordingPort>();
        port = fake.get();
        previous = portio::install(std::move(fake));
    }
    void TearDown() override { portio::install(std::move(previous)); }

    portio::RecordingPort* port = nullptr;

private:
    std::unique_ptr<portio::PortBackend> previous;
};
