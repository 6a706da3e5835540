// The port the window drives, opened by `main` through its owner process
// (see owner::OwnerProcess) before anything of the toolkit exists: the owner
// is started and this process's borrowed privileges are given up at once (it
// never holds the port); then the owner's answer is awaited and the port
// bound to the two port functions and recorded by the controller, which
// drives every line low. Its end lets the port's owner go, after the
// controller put the port back.
#pragma once

#include "OwnerProcess.h"
#include "PortBinding.h"
#include "PortError.h"

#include <memory>
#include <optional>
#include <string>

class ParPort;

class WindowPort {
public:
    // Starts the owner and gives up borrowed root. Never throws: a port
    // that cannot be had is kept as failure().
    WindowPort();
    ~WindowPort();
    WindowPort(const WindowPort&) = delete;
    WindowPort& operator=(const WindowPort&) = delete;

    // Waits for the owner's answer, once; then, with the port had, binds it
    // and opens `controller` on it.
    void open(ParPort& controller);

    // Why there is no port; what the window says about the one it has.
    // Both known once open() returned.
    const std::optional<portio::PortError>& failure() const { return failure_; }
    const std::string& notice() const { return notice_; }

    // When the failure is told on stderr (a bad setting, privileges kept):
    // writes "Tenvaro: <why>" there and returns the exit code, before any
    // window. Nothing otherwise. Waits for the owner's answer first.
    std::optional<int> refusedAtStart();

private:
    void settle();

    std::optional<owner::LaunchedOwner> launched_;
    std::unique_ptr<owner::OwnedPort> port_; // once settled, until bound
    std::optional<portio::PortError> failure_;
    std::string notice_;
    std::uint32_t base_ = 0;
    std::unique_ptr<portio::PortBinding> binding_;
};
