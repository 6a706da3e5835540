// The pin monitor's wiring self-test, its real window offscreen over the
// simulated port wearing a loopback plug: the button runs the built
// tenvaro-lines (found on PATH) and each pin of the plug's wires carries its
// verdict, in its state and as the ring drawn around it; the port's file ends
// as found; a test that cannot run shows the child's error line instead.
#include "ConnectorView.h"
#include "LoopbackRun.h"
#include "PinMonitor.h"
#include "SimulatedPortFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using Kind = PinVerdict::Kind;
using Verdicts = std::map<int, Kind>;
Q_DECLARE_METATYPE(Verdicts)

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Wiring A's pins, wire by wire: D0-ERROR, D1-SELECT, D2-PAPER-OUT, D3-ACK, D4-BUSY.
Verdicts wiringA(std::map<int, Kind> faulty)
{
    const std::pair<int, int> wires[] = {{2, 15}, {3, 13}, {4, 12}, {5, 10}, {6, 11}};
    Verdicts verdicts;
    for (const auto& [output, input] : wires) {
        const auto found = faulty.find(output);
        verdicts[output] = verdicts[input] = found == faulty.end() ? Kind::Right : found->second;
    }
    return verdicts;
}

} // namespace

class LoopbackTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    std::unique_ptr<PinMonitor> monitor_;

    void startMonitor(const QByteArray& found)
    {
        QFile file(path_);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(found), found.size());
        file.close();
        monitor_ = std::make_unique<PinMonitor>(std::make_unique<SimulatedPortFile>(path_.toStdString()));
        monitor_->show();
        QVERIFY(QTest::qWaitForWindowExposed(monitor_.get()));
    }

    void runTest()
    {
        QSignalSpy finished(monitor_->loopback(), &LoopbackRun::finished);
        QVERIFY(monitor_->testButton()->isEnabled());
        QTest::mouseClick(monitor_->testButton(), Qt::LeftButton);
        QVERIFY(finished.wait(LoopbackRun::kTimeoutMs + 5000));
        QVERIFY(monitor_->testButton()->isEnabled());
    }

private slots:
    void initTestCase()
    {
        // The built tenvaro-lines, as the installed one is found: on PATH.
        const QByteArray lines = QFileInfo(QStringLiteral(TENVARO_LINES_BINARY)).absolutePath().toLocal8Bit();
        qputenv("PATH", lines + ':' + qgetenv("PATH"));
        QVERIFY(LoopbackRun::program().startsWith(QString::fromLocal8Bit(lines)));
    }
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        path_ = dir_->filePath(QStringLiteral("port"));
    }
    void cleanup()
    {
        monitor_.reset();
        dir_.reset();
        qunsetenv("TENVARO_PORTIO_SIM_PLUG");
    }

    void eachPinOfThePlugCarriesItsWiresVerdict_data()
    {
        QTest::addColumn<QByteArray>("plug");
        // The port as found with that plug in: 0x5A on the data lines, and
        // the status the plug gives for it.
        QTest::addColumn<QByteArray>("found");
        QTest::addColumn<Verdicts>("verdicts");
        QTest::newRow("right") << QByteArray("A") << QByteArray("\x5A\x57\xE4", 3) << wiringA({});
        QTest::newRow("D1 and D2 crossed") << QByteArray("A,crossed=D1/D2") << QByteArray("\x5A\x67\xE4", 3)
                                           << wiringA({{3, Kind::Crossed}, {4, Kind::Crossed}});
        QTest::newRow("ACK stuck high") << QByteArray("A,stuck-high=ACK") << QByteArray("\x5A\x57\xE4", 3)
                                        << wiringA({{5, Kind::StuckHigh}});
        QTest::newRow("BUSY stuck low") << QByteArray("A,stuck-low=BUSY") << QByteArray("\x5A\xD7\xE4", 3)
                                        << wiringA({{6, Kind::StuckLow}});
    }
    void eachPinOfThePlugCarriesItsWiresVerdict()
    {
        QFETCH(QByteArray, plug);
        QFETCH(QByteArray, found);
        QFETCH(Verdicts, verdicts);
        qputenv("TENVARO_PORTIO_SIM_PLUG", plug);
        startMonitor(found);
        runTest();
        QVERIFY2(monitor_->loopback()->result().has_value(), qPrintable(monitor_->loopback()->error()));

        ConnectorView* view = monitor_->view();
        const QImage picture = view->grab().toImage();
        for (int pin = 1; pin <= 25; ++pin) {
            const std::optional<PinVerdict> verdict = view->verdict(pin);
            const auto expected = verdicts.find(pin);
            QCOMPARE(verdict.has_value(), expected != verdicts.end());
            if (!verdict)
                continue;
            QCOMPARE(int(verdict->kind), int(expected->second));
            QCOMPARE(picture.pixel(view->verdictRingPoint(pin).toPoint()),
                     ConnectorView::verdictColour(expected->second));
            QVERIFY(!view->describePin(pin).isEmpty());
        }
        QCOMPARE(fileBytes(path_), found);
    }

    void aTestThatCannotRunShowsTheChildsErrorLine()
    {
        qputenv("TENVARO_PORTIO_SIM_PLUG", "no such plug");
        startMonitor(QByteArray("\x5A\x7F\xE4", 3));
        runTest();
        QVERIFY(!monitor_->loopback()->result());
        QVERIFY(monitor_->testOutcome()->text().contains(QStringLiteral("TENVARO_PORTIO_SIM_PLUG")));
        for (int pin = 1; pin <= 25; ++pin)
            QVERIFY(!monitor_->view()->verdict(pin));
        QCOMPARE(fileBytes(path_), QByteArray("\x5A\x7F\xE4", 3));
    }

    void aNewTestClearsTheLastOnesVerdicts()
    {
        qputenv("TENVARO_PORTIO_SIM_PLUG", "A,stuck-low=D0");
        startMonitor(QByteArray("\x5A\x57\xE4", 3));
        runTest();
        QCOMPARE(int(monitor_->view()->verdict(2)->kind), int(Kind::StuckLow));
        qputenv("TENVARO_PORTIO_SIM_PLUG", "Z");
        runTest();
        QVERIFY(!monitor_->view()->verdict(2));
    }
};

QTEST_MAIN(LoopbackTest)
#include "LoopbackTest.moc"
