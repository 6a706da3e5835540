// Draws a DB-25 parallel port connector: every pin lit or dark by its level,
// signal names beside the pins, and the three register bytes beneath.
// A click on a status input reports that pin, so a caller may toggle it.
// After a wiring self-test each pin of the plug's wires wears a ring in its
// wire's verdict's colour, with a legend and the verdict in its tooltip.
#pragma once

#include "LoopbackResult.h"
#include "PortRegisters.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>

class ConnectorView : public QWidget {
    Q_OBJECT

public:
    // Pin faces; tests look for these in the drawn picture.
    static constexpr QRgb kOutputHigh = 0xffffc41a; // amber, like a lit LED
    static constexpr QRgb kInputHigh = 0xff35c6ff;  // blue, so inputs stand apart
    static constexpr QRgb kLow = 0xff3b3f45;
    static constexpr QRgb kGround = 0xff8a8f96;
    // The wiring self-test's verdicts, as rings around the pins.
    // Apart from the faces' amber and blue, and from each other.
    static constexpr QRgb kRight = 0xff2e9e44;     // green
    static constexpr QRgb kStuckHigh = 0xffe53935; // red
    static constexpr QRgb kStuckLow = 0xff9575cd;  // violet
    static constexpr QRgb kCrossed = 0xffd81b9c;   // magenta
    static constexpr QRgb kMixed = 0xff26a69a;     // teal
    static QRgb verdictColour(PinVerdict::Kind kind);

    explicit ConnectorView(QWidget* parent = nullptr);

    // Nothing means the port could not be read; the pins are then drawn dark
    // and the register values as "--".
    void setRegisters(std::optional<PortRegisters> registers);
    std::optional<PortRegisters> registers() const { return registers_; }

    // Which port is shown, and the I/O address of its data register.
    void setSource(const QString& description, std::uint32_t base);
    void setInputsClickable(bool clickable);

    // The self-test's verdicts by pin; empty clears them.
    void setVerdicts(std::map<int, PinVerdict> verdicts);
    std::optional<PinVerdict> verdict(int number) const;
    // A point on pin `number`'s verdict ring, for tests reading the picture.
    QPointF verdictRingPoint(int number) const;

    // The face of pin `number` (1..25) in widget coordinates.
    QRectF pinRect(int number) const;
    // The pin under `point`, or 0.
    int pinAt(QPointF point) const;

    // What the tooltip over pin `number` says: signal, register bit, level.
    QString describePin(int number) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void inputPinClicked(int number);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPointF pinCenter(int number) const;
    QColor faceColour(int number) const;
    void drawShell(QPainter& painter) const;
    void drawPin(QPainter& painter, int number) const;
    void drawPinName(QPainter& painter, int number) const;
    void drawSource(QPainter& painter) const;
    void drawRegisters(QPainter& painter) const;
    void drawLegend(QPainter& painter) const;
    void drawVerdictLegend(QPainter& painter) const;
    QString registerLine(const QString& name, int address, std::optional<std::uint8_t> value) const;

    std::optional<PortRegisters> registers_;
    QString source_;
    std::uint32_t base_ = 0;
    bool inputsClickable_ = false;
    std::map<int, PinVerdict> verdicts_;
};
