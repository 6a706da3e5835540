// Small tools the guest's scripts need around the sessions.
#pragma once

#include <csignal>
#include <cstdint>

namespace guest {

// Writes `value` straight to the port register at `address`, bypassing every
// driver: sets up what the next program will find. Needs root.
int poke(std::uint16_t address, std::uint8_t value);

// Blocks SIGTERM so that it can be waited for with awaitSigterm; call before
// anything the guest's script might signal.
sigset_t blockSigterm();
void awaitSigterm(const sigset_t& blocked);

// Claims /dev/parport0 as any other ppdev program would (not exclusively)
// and holds it until SIGTERM; touches /tmp/tenvaro-rawclaim once it does.
// With a `name`, the process goes by it (prctl), as any program can choose.
int rawClaim(const char* name = nullptr);

// Holds an exclusive flock on `path` (made if missing, mode 0644) until
// SIGTERM, as another user squatting a lock file would; touches
// /tmp/tenvaro-squatting once it does.
int squat(const char* path);
// Holds a flock on every file in `directory` this user can open (read-write,
// else read-only), on one it tries to make there, and on `device` if it can
// open it, until SIGTERM, saying which ("squat-held PATH", "squat-open PATH:
// why"); touches /tmp/tenvaro-squatting once it does.
int squatAll(const char* directory, const char* device);

// Points every descriptor of this process open on `device` at /dev/null
// instead, closing the device. False (and says why) when there was none.
bool replaceDescriptorsOf(const char* device);

// argv: UID GID [GROUP...] -- PROGRAM [ARGS]; runs PROGRAM as that user with
// exactly those supplementary groups.
int drop(int argc, char** argv);

// rawio UID GID -- PROGRAM ARGS: runs PROGRAM as UID with CAP_SYS_RAWIO only,
// as a copy given that capability with setcap would run.
int rawioUser(int argc, char** argv);

} // namespace guest
