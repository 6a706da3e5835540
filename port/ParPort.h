// The parallel port line controller: the only code that touches the port.
//
// It knows the register layout of a standard PC parallel port, maps the twelve
// output lines of the DB-25 connector to register bits (hiding that the
// hardware inverts three of the four control lines), records the data and
// control registers when it is created and writes them back when destroyed
// (a register whose recording read failed is never written back: there is
// no value as found to write, and a made-up one would drive lines nobody set).
//
// There is no shadow copy of the registers: SetLine reads the register and
// writes it back with one bit changed, so the port itself is the only record
// of the other lines' levels.
#pragma once

#include "PortLayout.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class ParPort {
public:
    // What the constructor does with the port: the window records it and
    // drives every line low; a program that sets single lines records it and
    // leaves every line where it was; one that only reads records nothing,
    // so nothing is ever written back.
    enum class Start { AllLow, AsFound, ReadOnly };

    // `base` is the port's: the data register's I/O address.
    explicit ParPort(Start start = Start::AllLow, std::uint32_t base = portio::PortLayout::kStandardBase);
    // A controller of no port yet, for one whose port is opened later (see
    // Open): it records nothing and restores nothing until then.
    struct Unopened {};
    explicit ParPort(Unopened);
    // Takes the port at `base` as the constructor would, once: records it
    // and drives its lines as `start` says.
    void Open(std::uint32_t base, Start start);
    ~ParPort();
    ParPort(const ParPort&) = delete;
    ParPort& operator=(const ParPort&) = delete;

    // line 0..11 (pins in Db25Pinout::kLinePins); state 1 puts the pin
    // high, 0 low. A line above 11 is ignored without touching the port; any
    // other state reads the register and writes nothing. When the register
    // cannot be read, nothing is written (the port layer reports the fault),
    // and the next call reads again.
    void SetLine(std::uint32_t line, std::int32_t state);
    // The last read (SetLine's or ReadStatus's) could not read its register.
    bool LastReadFailed() const { return lastReadFailed; }
    // The pin level of line 0..11 (the inversion undone), read from its
    // register; -1 when the register cannot be read or the line is above 11.
    std::int32_t ReadLine(std::uint32_t line);
    // input 0..4: 1 if that status input's bit is set, else 0; any other
    // input: the whole status byte. No inversion is undone.
    std::uint8_t ReadStatus(std::uint32_t input);

    // Writes the recorded data and then control value back, once: the first
    // of Restore, RestoreFromSignal and the destructor does it, the others
    // do nothing; a register that was not recorded is left alone, and
    // Restore says so as a port fault. A caller that must end the process
    // without destroying the controller restores with this first.
    void Restore();
    // Restore for a signal handler of a dying process: async-signal-safe
    // calls only, no fault reports. Does nothing before the registers were
    // recorded.
    void RestoreFromSignal() noexcept;
    // Leaves the lines as they are now for good: no restore follows (the
    // notice still goes out, so a guard does not restore either).
    void Keep() noexcept;

    // Called once, right after the two restoring writes, by whichever of
    // Restore, RestoreFromSignal and the destructor made them: it tells
    // whoever would otherwise put the port back (the program's guard
    // process) that this is done. Runs in a signal handler too, so it must
    // be async-signal-safe.
    using RestoredNotice = void (*)() noexcept;
    void SetRestoredNotice(RestoredNotice notice) noexcept { restoredNotice.store(notice); }

    std::uint8_t InPort(std::uint32_t address);
    void OutPort(std::uint32_t address, std::uint8_t value);

    // Read-only views for callers that report on the port.
    std::uint8_t LastRead() const { return lastRead; }
    std::uint8_t SavedData() const { return savedData; }
    std::uint8_t SavedControl() const { return savedControl; }
    // Whether the register's recording read at start worked; only then is
    // its Saved value what was found, and written back.
    bool DataRecorded() const { return dataRecorded; }
    bool ControlRecorded() const { return controlRecorded; }
    // What the start could not record, in the user's words; empty when both
    // registers were recorded. Told as a port fault by the constructor, and
    // kept for a program that shows it once its window is up.
    std::string StartFault() const;
    // What the restore will leave alone, in the user's words (Restore tells
    // it as a port fault); empty when both registers were recorded.
    std::string EndFault() const;
    std::uint32_t Base() const { return baseAddress[portIndex]; }

    static constexpr std::uint32_t kLineCount = 12;
    static constexpr std::uint32_t kStatusInputs = 5;
    static constexpr std::uint32_t kDataOffset = portio::PortLayout::kDataOffset;
    static constexpr std::uint32_t kStatusOffset = portio::PortLayout::kStatusOffset;
    static constexpr std::uint32_t kControlOffset = portio::PortLayout::kControlOffset;

private:
    std::int32_t portIndex;
    std::uint8_t lastRead;
    std::uint8_t savedData;
    std::uint8_t savedControl;
    // Zero (false) in a static's storage until the reads have worked.
    bool dataRecorded;
    bool controlRecorded;
    bool lastReadFailed;
    std::uint32_t baseAddress[3];
    std::uint8_t offMask[kLineCount];
    std::uint8_t onMask[kLineCount];
    std::uint8_t statusMask[kStatusInputs];
    // Zero (as a static's storage starts out) until the registers are recorded.
    enum RestoreState : int { kNotRecorded = 0, kRecorded, kRestored };
    std::atomic<int> restoreState{kNotRecorded};
    static_assert(std::atomic<int>::is_always_lock_free);
    std::atomic<RestoredNotice> restoredNotice{nullptr};
    static_assert(std::atomic<RestoredNotice>::is_always_lock_free);

    bool claimRestore() noexcept;
    // The registers not recorded at start, by address.
    std::vector<std::uint32_t> unrecorded() const;
    void tellRestored() noexcept;
};
