// What one boot of the guest left behind, read back for the checks: the
// guest's report per case, QEMU's log of every access to the ports cut into
// those cases by the markers the report names, and the bytes the first port
// printed to the host. The report's lines are described in vm/guest-lib.sh.
#pragma once

#include "PortTrace.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vm {

struct CaseResult {
    std::string name;
    std::vector<std::string> output; // the guest program's lines
    std::vector<std::string> trace;  // its TENVARO_PORTIO_TRACE file
    int exitCode = -1;
};

class VmRun {
public:
    explicit VmRun(const std::string& directory);

    // The boot that left `directory`, read once however many checks ask.
    static const VmRun& of(const std::string& directory);

    // Null when the guest did not run that case.
    const CaseResult* caseResult(const std::string& name) const;
    // The port accesses between the case's start and end markers; none when
    // a marker is missing.
    std::optional<std::vector<IoAccess>> caseAccesses(const std::string& name) const;
    // The same from the case's start up to the marker labelled `label`
    // ("gone NAME").
    std::optional<std::vector<IoAccess>> caseAccessesUntil(const std::string& name, const std::string& label) const;
    // The accesses between the markers labelled `from` and `to` ("signal
    // NAME", "gone NAME").
    std::optional<std::vector<IoAccess>> between(const std::string& from, const std::string& to) const;
    // A value the guest reported outside any case ("=== holder 102").
    std::string value(const std::string& key) const;
    // Lines the guest printed outside any case.
    const std::vector<std::string>& otherLines() const { return others_; }
    const std::string& printed() const { return printed_; }

private:
    void readResults(const std::string& path);

    std::map<std::string, CaseResult> cases_;
    std::map<std::string, std::string> values_;
    std::map<std::string, std::uint8_t> markers_; // by label
    std::vector<std::string> others_;
    PortTrace trace_;
    std::string printed_;
};

} // namespace vm
