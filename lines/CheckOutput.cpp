// check's wording.
#include "CheckOutput.h"

#include "JsonWriter.h"
#include "PortMessages.h"
#include "PortText.h"
#include "PrintableText.h"
#include "TimingFigures.h"

#include <cstdio>

namespace CheckOutput {
namespace {

using portio::printable;

constexpr const char* kUsbParallelSlowness =
    "a USB adapter the kernel makes a parallel port: every register access is a USB request of about a "
    "millisecond, a thousand times a port on the board or a card, so pulses shorter than a few milliseconds "
    "and fast changes are out of reach";
constexpr const char* kUsbPrinterLines =
    "its lines cannot be set one by one: it is a printer's connection, and its driver (usblp) speaks only the "
    "printer protocol; use a port on the board or on a PCI(e) card";

std::string joined(const std::vector<std::string>& texts, const char* separator)
{
    std::string text;
    for (const std::string& part : texts)
        text += (text.empty() ? "" : separator) + printable(part);
    return text;
}

std::string why(Reach reach, const PortReport& port, bool ppdev)
{
    switch (reach) {
    case Reach::Works:
        return ppdev ? (port.idlePrinterOnly ? "beside the idle printer driver" : "through " + printable(port.device))
                     : "root or CAP_SYS_RAWIO";
    case Reach::NoDevice:
        return printable(port.device) + " is missing (sudo modprobe ppdev)";
    case Reach::NotPermitted:
        return printable(port.device) + " is not open to this user (join group lp: sudo adduser $USER lp)";
    case Reach::Held:
        return "held by " + joined(port.holders, ", ");
    case Reach::NeedsRoot:
        return "needs root or CAP_SYS_RAWIO";
    case Reach::OtherDriver:
        return "another driver owns its registers (/proc/ioports)";
    default:
        return "no registers in the I/O space";
    }
}

// What this user lacks where neither way works; empty where one does.
std::string missing(const PortReport& port)
{
    if (port.ppdevUser == Reach::Works || port.directUser == Reach::Works)
        return "";
    switch (port.ppdevUser) {
    case Reach::NotPermitted:
        return "the device: join group lp (sudo adduser $USER lp, then log in again), or run as root";
    case Reach::NoDevice:
        return port.ppdevRoot == Reach::NoDevice && port.directRoot != Reach::Works
                   ? "the ppdev module: sudo modprobe ppdev"
                   : "the ppdev module (sudo modprobe ppdev), or run as root for direct access";
    default:
        return "the port: its holders must let it go (a print job ends; another program ends)";
    }
}

std::string usbName(const portio::SysfsPorts::UsbIdentity& usb)
{
    std::string name = printable(usb.vendorId) + ":" + printable(usb.productId);
    if (!usb.manufacturer.empty())
        name += " " + printable(usb.manufacturer);
    if (!usb.product.empty())
        name += " " + printable(usb.product);
    return name;
}

void usbJson(JsonWriter& json, const std::optional<portio::SysfsPorts::UsbIdentity>& usb)
{
    if (!usb) {
        json.null("usb");
        return;
    }
    json.beginObject("usb")
        .value("vendor_id", printable(usb->vendorId))
        .value("product_id", printable(usb->productId))
        .value("manufacturer", printable(usb->manufacturer))
        .value("product", printable(usb->product))
        .endObject();
}

void line(std::string& text, const char* field, const std::string& value)
{
    text += "  ";
    text += field;
    text += ": " + value + "\n";
}

std::string microseconds(std::chrono::nanoseconds time, bool sign = false)
{
    char text[32];
    std::snprintf(text, sizeof text, sign ? "%+.1f us" : "%.1f us", double(time.count()) / 1000.0);
    return text;
}

std::string binName(const std::vector<TimingFigures::Bin>& bins, std::size_t i)
{
    const auto us = [](std::chrono::nanoseconds t) { return std::to_string(t.count() / 1000); };
    if (i == 0)
        return "<" + us(bins[0].below) + "us";
    if (bins[i].below.count() == 0)
        return ">=" + us(bins[i - 1].below) + "us";
    return us(bins[i - 1].below) + "-" + us(bins[i].below) + "us";
}

} // namespace

const char* code(Reach reach)
{
    switch (reach) {
    case Reach::Works:
        return "works";
    case Reach::NoDevice:
        return "no-device";
    case Reach::NotPermitted:
        return "not-permitted";
    case Reach::Held:
        return "held";
    case Reach::NeedsRoot:
        return "needs-root";
    case Reach::OtherDriver:
        return "other-driver";
    default:
        return "no-registers";
    }
}

std::string text(const CheckReport& report)
{
    std::string text;
    for (const PortReport& port : report.ports) {
        text += "port " + printable(port.name) + "\n";
        line(text, "device", printable(port.device));
        line(text, "base", port.base ? portio::hexAddress(port.base) : "none, not in the I/O space");
        line(text, "default", port.isDefault ? "yes" : "no");
        line(text, "driver",
             port.driver.empty() ? "unknown, sysfs names it once ppdev is loaded" : printable(port.driver));
        line(text, "modes", port.modes.empty() ? "none reported" : joined(port.modes, ","));
        line(text, "interrupt", port.interrupt ? std::to_string(*port.interrupt) : "none");
        line(text, "holders", port.holders.empty() ? "free" : joined(port.holders, "; "));
        line(text, "ppdev", std::string(code(port.ppdevUser)) + ", " + why(port.ppdevUser, port, true));
        line(text, "direct", std::string(code(port.directUser)) + ", " + why(port.directUser, port, false));
        line(text, "as root", std::string("ppdev ") + code(port.ppdevRoot) + ", direct " + code(port.directRoot));
        if (const std::string lacking = missing(port); !lacking.empty())
            line(text, "missing", lacking);
        if (port.usb)
            line(text, "usb", usbName(*port.usb));
        if (port.usbParallel)
            line(text, "speed", kUsbParallelSlowness);
    }
    for (const CardReport& card : report.cards) {
        text += "card " + printable(card.slot) + "\n";
        std::string ranges;
        for (const auto& [first, last] : card.ioRanges)
            ranges += (ranges.empty() ? "" : " ") + portio::hexAddress(first) + "-" + portio::hexAddress(last);
        line(text, "io", ranges);
        line(text, "port", card.takenAs.empty() ? "none, no driver has taken it" : printable(card.takenAs));
        if (!card.command.empty())
            line(text, "command", card.command);
    }
    for (const UsbPrinterReport& printer : report.usbPrinters) {
        text += "usb-printer " + printable(printer.device) + "\n";
        line(text, "usb", printer.usb ? usbName(*printer.usb) : "unknown, sysfs does not list it");
        line(text, "lines", kUsbPrinterLines);
    }
    if (report.ports.empty() && report.cards.empty() && report.usbPrinters.empty())
        text += "no parallel port, parallel card or USB printer adapter found\n" + portio::noPortListed().fix + "\n";
    return text;
}

std::string json(const CheckReport& report)
{
    JsonWriter json;
    json.beginObject().value("privileged", report.privileged).beginArray("ports");
    for (const PortReport& port : report.ports) {
        json.beginObject()
            .value("name", printable(port.name))
            .value("device", printable(port.device))
            .value("base", static_cast<long long>(port.base))
            .value("default", port.isDefault);
        if (port.driver.empty())
            json.null("driver");
        else
            json.value("driver", printable(port.driver));
        json.values("modes", port.modes);
        if (port.interrupt)
            json.value("interrupt", static_cast<long long>(*port.interrupt));
        else
            json.null("interrupt");
        json.values("holders", port.holders)
            .value("idle_printer_only", port.idlePrinterOnly)
            .beginObject("ppdev")
            .value("user", code(port.ppdevUser))
            .value("root", code(port.ppdevRoot))
            .value("why", why(port.ppdevUser, port, true))
            .endObject()
            .beginObject("direct")
            .value("user", code(port.directUser))
            .value("root", code(port.directRoot))
            .value("why", why(port.directUser, port, false))
            .endObject();
        if (const std::string lacking = missing(port); !lacking.empty())
            json.value("missing", lacking);
        else
            json.null("missing");
        usbJson(json, port.usb);
        json.value("usb_parallel", port.usbParallel).endObject();
    }
    json.endArray().beginArray("cards");
    for (const CardReport& card : report.cards) {
        json.beginObject().value("slot", printable(card.slot)).beginArray("io");
        for (const auto& [first, last] : card.ioRanges)
            json.beginObject()
                .value("first", static_cast<long long>(first))
                .value("last", static_cast<long long>(last))
                .endObject();
        json.endArray();
        if (card.takenAs.empty())
            json.null("port").value("command", card.command);
        else
            json.value("port", printable(card.takenAs)).null("command");
        json.endObject();
    }
    json.endArray().beginArray("usb_printers");
    for (const UsbPrinterReport& printer : report.usbPrinters) {
        json.beginObject().value("device", printable(printer.device));
        usbJson(json, printer.usb);
        json.value("lines_settable", false).value("why", kUsbPrinterLines).endObject();
    }
    json.endArray().endObject();
    return json.text();
}

std::string timingText(const LinePin& pin, const std::vector<PortTiming::Way>& ways)
{
    std::string text;
    for (const PortTiming::Way& way : ways) {
        text += "way " + way.name + "\n";
        line(text, "line", std::string(pin.name));
        if (!way.refused.empty()) {
            line(text, "refused", way.refused);
            continue;
        }
        const TimingFigures writes(way.writes);
        line(text, "writes", std::to_string(writes.count()));
        line(text, "write median", microseconds(writes.median()));
        line(text, "write p99", microseconds(writes.percentile99()));
        line(text, "write max", microseconds(writes.maximum()));
        const std::vector<TimingFigures::Bin> bins = writes.histogram();
        for (std::size_t i = 0; i < bins.size(); ++i) {
            if (bins[i].count == 0)
                continue;
            const std::size_t bar = (bins[i].count * 40 + writes.count() - 1) / writes.count();
            char row[96];
            std::snprintf(row, sizeof row, "%-10s %7zu %s", binName(bins, i).c_str(), bins[i].count,
                          std::string(bar, '#').c_str());
            line(text, "histogram", row);
        }
        const TimingFigures pulses(way.pulseErrors);
        line(text, "pulses", std::to_string(pulses.count()) + " of 1 ms");
        line(text, "pulse error median", microseconds(pulses.median(), true));
        line(text, "pulse error p99", microseconds(pulses.percentile99(), true));
        line(text, "pulse error max", microseconds(pulses.maximum(), true));
        if (way.readFailed)
            line(text, "stopped", "a register could not be read");
        if (way.signal)
            line(text, "stopped", "ended by a signal; the port is put back");
    }
    return text;
}

std::string timingJson(const LinePin& pin, const std::vector<PortTiming::Way>& ways)
{
    JsonWriter json;
    json.beginObject().value("line", pin.name).beginArray("ways");
    for (const PortTiming::Way& way : ways) {
        json.beginObject().value("way", way.name);
        if (!way.refused.empty()) {
            json.value("refused", way.refused).endObject();
            continue;
        }
        json.null("refused");
        const TimingFigures writes(way.writes);
        json.beginObject("writes")
            .value("count", static_cast<long long>(writes.count()))
            .value("median_ns", static_cast<long long>(writes.median().count()))
            .value("p99_ns", static_cast<long long>(writes.percentile99().count()))
            .value("max_ns", static_cast<long long>(writes.maximum().count()))
            .beginArray("histogram");
        for (const TimingFigures::Bin& bin : writes.histogram()) {
            json.beginObject();
            if (bin.below.count())
                json.value("below_ns", static_cast<long long>(bin.below.count()));
            else
                json.null("below_ns");
            json.value("count", static_cast<long long>(bin.count)).endObject();
        }
        json.endArray().endObject();
        const TimingFigures pulses(way.pulseErrors);
        json.beginObject("pulses")
            .value("width_ns", static_cast<long long>(std::chrono::nanoseconds(PortTiming::kPulseWidth).count()))
            .value("count", static_cast<long long>(pulses.count()))
            .value("error_median_ns", static_cast<long long>(pulses.median().count()))
            .value("error_p99_ns", static_cast<long long>(pulses.percentile99().count()))
            .value("error_max_ns", static_cast<long long>(pulses.maximum().count()))
            .endObject()
            .value("read_failed", way.readFailed)
            .value("signal", static_cast<long long>(way.signal))
            .endObject();
    }
    json.endArray().endObject();
    return json.text();
}

} // namespace CheckOutput
