// What a selection came to, as the program's entry sees it: the backend
// chosen and its notice, or the failure the selector threw. A failure shown
// in a message box comes with a stand-in that touches nothing, as at start;
// one told on stderr comes with no backend at all.
#pragma once

#include "BackendSelector.h"
#include "PortError.h"
#include "PortMessages.h"

#include <memory>
#include <optional>
#include <string>

struct SelectionOutcome {
    std::unique_ptr<portio::PortBackend> backend;
    std::uint32_t base = 0;
    std::string notice;
    std::string portNote;
    std::optional<portio::PortError> failure;

    // The failure told on stderr (the process ends, the port untouched), as
    // the user reads it; empty otherwise. Tests look in it for facts only.
    std::string badConfiguration() const
    {
        return failure && failure->toldOnStderr() ? portio::describe(*failure).text() : "";
    }
    // The failure the application shows in its box, as the user reads it; empty otherwise.
    std::string portUnavailable() const
    {
        return failure && !failure->toldOnStderr() ? portio::describe(*failure).text() : "";
    }
    int exitCode() const { return failure ? failure->exitCode() : 0; }
};

inline SelectionOutcome selectOutcome(const portio::BackendSelector::Getenv& getenv,
                                      const portio::SystemPaths& paths = {}, const portio::Privileges& privileges = {})
{
    SelectionOutcome outcome;
    try {
        portio::Selection chosen = portio::BackendSelector::select(getenv, paths, privileges);
        outcome.backend = std::move(chosen.backend);
        outcome.base = chosen.base;
        outcome.notice = std::move(chosen.notice);
        outcome.portNote = std::move(chosen.portNote);
    } catch (const portio::PortError& failure) {
        outcome.failure = failure;
    }
    return outcome;
}
