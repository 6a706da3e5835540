// Entry point: the port is opened first, through its owner process, and
// recorded and driven low by ParPort1; it is restored as the program ends,
// with the closed window still there, which the application object frees
// after; on an ending that never gets there, by ParPort1's static
// destruction, by the handlers set up below or, when the process gets no
// say in its ending, by the port's owner.
#include "Application.h"
#include "CrashRestore.h"
#include "DesktopPlatform.h"
#include "PlatformStart.h"
#include "SignalBridge.h"
#include "StandardStreams.h"
#include "WaylandEnding.h"
#include "WaylandLoss.h"
#include "WindowPort.h"
#include "main.h"

#ifdef TENVARO_FAULT_INJECTION
#include "FaultInjection.h"
#include "WindowLog.h"
#endif

#include <optional>
#include <stdexcept>

namespace {

void restoreFromSignal() noexcept
{
    // Before ParPort1 is constructed its storage is still zero, which it
    // reads as "nothing recorded yet": nothing is written then.
    ParPort1.RestoreFromSignal();
}

// Runs ahead of every static initialiser without a priority, so before
// anything opens a file or touches the port:
// - descriptors 0-2 are opened where they were closed;
// - SIGPIPE is ignored, and the other signals that end a process without a
//   crash are caught: one that arrives while Qt is still starting then ends the
//   program at the loop, through the same restore as a close;
// - the crash signals restore the port from their handler.
struct BeforeThePort {
    BeforeThePort()
    {
        StandardStreams::openWhereClosed();
        SignalBridge::catchEndingSignals();
        CrashRestore::install(restoreFromSignal);
    }
};
__attribute__((init_priority(101))) const BeforeThePort beforeThePort;

// The start-up messages, the window and the loop: 1 when the port asked for
// cannot be had, else 0.
int run(Application& app, WindowPort& port)
{
    try {
        if (!app.Initialize(port.failure(), port.notice()))
            return 1;
        app.ShowStartFault(ParPort1.StartFault());
        app.CreateForm(ParPortDemo);
        app.Run();
    } catch (const std::exception& error) {
        app.ShowException(error);
    } catch (...) {
        app.ShowException(std::runtime_error("Unknown error"));
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // The program takes no command line: Qt reads none of it either (no
    // -platform, -style, -reverse or -qwindowtitle); its environment
    // variables still apply.
    static char fallbackName[] = "Tenvaro";
    static char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    static int qtArgc = 1;

    WindowPort port;
    if (const std::optional<int> refused = port.refusedAtStart())
        return *refused; // before Qt or any window: the port was never touched
    port.open(ParPort1);
    DesktopPlatform::preferX11();
    WaylandLoss::install();
    std::optional<PlatformStart> platformStart(std::in_place, [] { ParPort1.Restore(); });
    Application app(qtArgc, qtArgv);
    platformStart.reset();
#ifdef TENVARO_FAULT_INJECTION
    FaultInjection injection(app);
    WindowLog windowLog(app);
#endif
    const int code = run(app, port);
    app.Finish();
    ParPort1.Restore();
    WaylandEnding::endWithoutTeardown(code); // the port is back: nothing is left to do
    return code;                             // the application object frees the window now
}
