// The three programs name each pin as the connector's pin table does: the
// window's control that drives a pin (found by clicking it over a recording
// port) bears the table's caption, the pin monitor names it by the table's
// label, and tenvaro-lines finds it by each of those names and prints its own.
#include "main.h"

#include "BackendSlot.h"
#include "Command.h"
#include "ConnectorView.h"
#include "ControllerCalls.h"
#include "Db25Pinout.h"
#include "LinesMessages.h"
#include "PortError.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <memory>
#include <string>

using portio::Db25Pinout;
using portio::PinInfo;
using portio::PinRole;
using portio::PortRegister;

namespace {

QString latin1(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

// The pin whose bit one write changed, or 0.
int pinWritten(const PortCall& read, const PortCall& write)
{
    const PortRegister reg = write.address == kData      ? PortRegister::Data
                             : write.address == kControl ? PortRegister::Control
                                                         : PortRegister::None;
    const std::uint8_t changed = read.value ^ write.value;
    for (const PinInfo& pin : Db25Pinout::all())
        if (pin.reg == reg && reg != PortRegister::None && pin.mask == changed)
            return pin.number;
    return 0;
}

// The words of `text`: names with their '#' and '-'.
QStringList wordsOf(const QString& text)
{
    static const QRegularExpression apart(QStringLiteral("[^A-Za-z0-9#-]+"));
    return text.split(apart, Qt::SkipEmptyParts);
}

// The pin tenvaro-lines takes `name` for, or 0 when it refuses it.
int linesPin(const QString& name)
{
    try {
        return Command::line(name.toStdString()).pin;
    } catch (const portio::PortError&) {
        return 0;
    }
}

} // namespace

class PinNamesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TParPortDemo> window;
    // Each pin a control drives, found by clicking: the control's caption.
    std::map<int, QString> captionsByPin;

private slots:
    void initTestCase()
    {
        auto fake = std::make_unique<portio::RecordingPort>();
        portio::RecordingPort* port = fake.get();
        port->preset(kData, kStartData);
        port->preset(kControl, kStartControl);
        portio::install(std::move(fake));
        window = std::make_unique<TParPortDemo>();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        for (QAbstractButton* control : window->findChildren<QAbstractButton*>()) {
            if (qobject_cast<QPushButton*>(control)) // the close button
                continue;
            port->clearCalls();
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(8, control->height() / 2));
            const Calls& calls = port->calls();
            QVERIFY2(calls.size() == 2, qPrintable(control->objectName()));
            const int pin = pinWritten(calls[0], calls[1]);
            QVERIFY2(pin != 0 && !captionsByPin.contains(pin), qPrintable(control->objectName()));
            captionsByPin[pin] = control->text();
        }
    }
    void cleanupTestCase() { window.reset(); }

    void everyProgramNamesThePinAsTheTableDoes_data()
    {
        QTest::addColumn<int>("number");
        for (const PinInfo& pin : Db25Pinout::all())
            QTest::newRow(qPrintable(QStringLiteral("pin %1 %2").arg(pin.number).arg(latin1(pin.label)))) << pin.number;
    }
    void everyProgramNamesThePinAsTheTableDoes()
    {
        QFETCH(int, number);
        const PinInfo& pin = Db25Pinout::pin(number);

        // The window: only outputs have a control, captioned as the table says.
        QCOMPARE(captionsByPin.contains(number), pin.role == PinRole::Output);
        if (pin.role == PinRole::Output)
            QCOMPARE(captionsByPin.at(number), latin1(pin.caption));

        if (pin.role == PinRole::Ground) {
            // tenvaro-lines names no ground, by number or by the monitor's label.
            QCOMPARE(linesPin(QString::number(number)), 0);
            QCOMPARE(linesPin(latin1(pin.label)), 0);
            return;
        }

        // The monitor's tooltip names the pin by its label.
        ConnectorView view;
        QVERIFY2(wordsOf(view.describePin(number)).contains(latin1(pin.label)), qPrintable(view.describePin(number)));

        // tenvaro-lines: every name the other programs show, its own in any
        // case, and the number find the pin, which it prints by its own name.
        const QString windowName =
            captionsByPin.contains(number) ? wordsOf(captionsByPin.at(number)).last() : QString();
        for (const QString& name : {latin1(pin.lineName), latin1(pin.lineName).toLower(), latin1(pin.label), windowName,
                                    QString::number(number)}) {
            if (!name.isEmpty())
                QCOMPARE(linesPin(name), number);
        }
        QCOMPARE(latin1(Command::line(std::to_string(number)).name), latin1(pin.lineName));

        // Its help lists the pin's names, but for the data lines, which it
        // gives as one range.
        if (pin.reg != PortRegister::Data) {
            const QStringList help = wordsOf(QString::fromStdString(LinesMessages::usage()));
            QVERIFY(help.contains(latin1(pin.lineName)));
            QVERIFY(help.contains(latin1(pin.label)));
        }
    }
};

QTEST_MAIN(PinNamesTest)
#include "PinNamesTest.moc"
