// The wiring self-test's result as tenvaro-lines check --loopback --json
// gives it, read into what the pin monitor paints: each pin of the plug's
// wires with its wire's verdict, and the words for its tooltip.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

struct PinVerdict {
    enum class Kind { Right, StuckHigh, StuckLow, Crossed, Mixed };
    Kind kind = Kind::Right;
    QString wire;    // "D1 (pin 3) to SELECT (pin 13)"
    QString input;   // "SELECT"
    QString follows; // the outputs the input rose with: "D2 (pin 4)"; empty when none
};

class LoopbackResult {
public:
    enum class Plug { Right, Faulty, Absent };

    // Nothing when `json` is not such a report.
    static std::optional<LoopbackResult> fromJson(const QByteArray& json);

    // Both pins of every wire, by pin number.
    const std::map<int, PinVerdict>& pins() const { return pins_; }
    Plug plug() const { return plug_; }
    QChar wiring() const { return wiring_; }
    int wires() const { return wires_; }
    int faulty() const { return faulty_; }

private:
    std::map<int, PinVerdict> pins_;
    Plug plug_ = Plug::Faulty;
    QChar wiring_;
    int wires_ = 0;
    int faulty_ = 0;
};
