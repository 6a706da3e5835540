// Reading the self-test's JSON report.
#include "LoopbackResult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<PinVerdict::Kind> kindNamed(const QString& word)
{
    const std::pair<const char*, PinVerdict::Kind> kinds[] = {
        {"right", PinVerdict::Kind::Right},        {"stuck-high", PinVerdict::Kind::StuckHigh},
        {"stuck-low", PinVerdict::Kind::StuckLow}, {"crossed", PinVerdict::Kind::Crossed},
        {"mixed", PinVerdict::Kind::Mixed},
    };
    for (const auto& [name, kind] : kinds)
        if (word == QLatin1String(name))
            return kind;
    return std::nullopt;
}

int pinOf(const QJsonValue& end) { return end.toObject().value(QStringLiteral("pin")).toInt(0); }

// "D0 (pin 2)"
QString named(const QJsonValue& end)
{
    const QJsonObject pin = end.toObject();
    return QStringLiteral("%1 (pin %2)").arg(pin.value(QStringLiteral("line")).toString()).arg(pinOf(end));
}

} // namespace

std::optional<LoopbackResult> LoopbackResult::fromJson(const QByteArray& json)
{
    const QJsonObject report = QJsonDocument::fromJson(json).object();
    const QString wiring = report.value(QStringLiteral("wiring")).toString();
    const QString plug = report.value(QStringLiteral("result")).toString();
    const QJsonArray wires = report.value(QStringLiteral("wires")).toArray();
    if (wiring.size() != 1 || wires.isEmpty())
        return std::nullopt;
    LoopbackResult result;
    result.wiring_ = wiring.front();
    result.plug_ = plug == QLatin1String("right")     ? Plug::Right
                   : plug == QLatin1String("no-plug") ? Plug::Absent
                                                      : Plug::Faulty;
    for (const auto& value : wires) {
        const QJsonObject wire = value.toObject();
        const std::optional<PinVerdict::Kind> kind = kindNamed(wire.value(QStringLiteral("verdict")).toString());
        const QJsonValue output = wire.value(QStringLiteral("output"));
        const QJsonValue input = wire.value(QStringLiteral("input"));
        if (!kind || pinOf(output) == 0 || pinOf(input) == 0)
            return std::nullopt;
        PinVerdict verdict;
        verdict.kind = *kind;
        verdict.wire = named(output) + QStringLiteral(" to ") + named(input);
        verdict.input = input.toObject().value(QStringLiteral("line")).toString();
        QStringList follows;
        for (const auto& followed : wire.value(QStringLiteral("follows")).toArray())
            follows.append(named(followed));
        verdict.follows = follows.join(QStringLiteral(" and "));
        result.pins_[pinOf(output)] = verdict;
        result.pins_[pinOf(input)] = verdict;
        ++result.wires_;
        result.faulty_ += *kind == PinVerdict::Kind::Right ? 0 : 1;
    }
    return result;
}
