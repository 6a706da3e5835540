// Restores the port when the process is about to die of a crash signal:
// SIGABRT (also std::terminate, an uncaught exception and Qt's fatal errors,
// which all abort), SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGSYS,
// raised by a fault or sent with kill.
//
// The handler calls the restore it was given, which must use only
// async-signal-safe calls, and then lets the signal take its default action:
// the process ends with the same signal and status as without Tenvaro's
// handler, with a core dump where those are enabled. It runs on a stack of
// its own, so a stack overflow still restores.
#pragma once

#include <csignal>

class CrashRestore {
public:
    using Restore = void (*)() noexcept;

    static constexpr int kSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

    // Installs the handlers, for the whole process; safe before main.
    static void install(Restore restore);
};
