// The port the window drives, opened once by `main` before anything of the
// toolkit exists: its owner process started (see owner::OwnerProcess), this
// process's borrowed privileges given up at once (it never held the port),
// the port bound to the two port functions and recorded by ParPort1, which
// drives every line low. Its end lets the port's owner go, after ParPort1
// put the port back.
#pragma once

#include "PortBinding.h"
#include "PortError.h"

#include <memory>
#include <optional>
#include <string>

class ParPort;

class WindowPort {
public:
    // Never throws: a port that cannot be had is kept as failure().
    explicit WindowPort(ParPort& controller);
    ~WindowPort();
    WindowPort(const WindowPort&) = delete;
    WindowPort& operator=(const WindowPort&) = delete;

    // Why there is no port; what the window says about the one it has.
    const std::optional<portio::PortError>& failure() const { return failure_; }
    const std::string& notice() const { return notice_; }

    // When the failure is told on stderr (a bad setting, privileges kept):
    // writes "Tenvaro: <why>" there and returns the exit code, before any
    // window. Nothing otherwise.
    std::optional<int> refusedAtStart() const;

private:
    std::optional<portio::PortError> failure_;
    std::string notice_;
    std::unique_ptr<portio::PortBinding> binding_;
};
