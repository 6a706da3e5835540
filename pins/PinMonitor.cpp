// Wires a register source to the connector picture.
#include "PinMonitor.h"

#include "FixedWindowKeeper.h"
#include "PortError.h"
#include "PortMessages.h"

#include "ConnectorView.h"
#include "LoopbackRun.h"
#include "PinLevels.h"
#include "PortFileWatcher.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

PinMonitor::PinMonitor(std::unique_ptr<RegisterSource> source, QWidget* parent)
    : QWidget(parent)
    , source_(std::move(source))
    , view_(new ConnectorView(this))
    , testButton_(new QPushButton(tr("Test the wiring"), this))
    , testOutcome_(new QLabel(this))
    , loopback_(new LoopbackRun(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    auto* test = new QHBoxLayout;
    test->setContentsMargins(12, 4, 12, 8);
    test->setSpacing(10);
    test->addWidget(testButton_);
    test->addWidget(testOutcome_, 1);
    layout->addLayout(test);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    testOutcome_->setTextFormat(Qt::PlainText); // the child's words, never markup
    testOutcome_->setWordWrap(true);
    testButton_->setToolTip(tr("With a loopback plug in the port (D0-D4 to pins 15, 13, 12, 10 and 11): "
                               "drives each of its outputs in turn and marks each wire right, stuck or crossed. "
                               "Runs tenvaro-lines check --loopback, which puts the port back as found."));
    testButton_->setEnabled(!source_->linesVariables().empty());
    connect(testButton_, &QPushButton::clicked, this, &PinMonitor::startTest);
    connect(loopback_, &LoopbackRun::finished, this, &PinMonitor::testFinished);

    view_->setSource(QString::fromStdString(source_->description()), source_->base());
    view_->setInputsClickable(source_->canWriteStatus());
    connect(view_, &ConnectorView::inputPinClicked, this, &PinMonitor::toggleInput);

    if (const std::string file = source_->watchedFile(); !file.empty()) {
        watcher_ = new PortFileWatcher(QString::fromStdString(file), this);
        connect(watcher_, &PortFileWatcher::changed, this, &PinMonitor::refresh);
    } else {
        poll_ = new QTimer(this);
        connect(poll_, &QTimer::timeout, this, &PinMonitor::refresh);
        poll_->start(kPollMs);
    }
    refresh();
}

PinMonitor::~PinMonitor() = default;

void PinMonitor::refresh() { view_->setRegisters(source_->read()); }

void PinMonitor::showWarning(const QString& text)
{
    // The text names files, which anyone may name: never taken for markup.
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    FixedWindowKeeper::keep(&box);
    box.exec();
}

void PinMonitor::startTest()
{
    if (loopback_->running())
        return;
    testButton_->setEnabled(false);
    view_->setVerdicts({});
    testOutcome_->setStyleSheet({});
    testOutcome_->setText(tr("Testing the wiring..."));
    loopback_->start(source_->linesVariables());
}

void PinMonitor::testFinished()
{
    testButton_->setEnabled(true);
    refresh();
    const std::optional<LoopbackResult>& result = loopback_->result();
    if (!result) {
        testOutcome_->setStyleSheet(QStringLiteral("color: #b00020"));
        testOutcome_->setText(loopback_->error());
        return;
    }
    view_->setVerdicts(result->pins());
    testOutcome_->setStyleSheet({});
    switch (result->plug()) {
    case LoopbackResult::Plug::Right:
        testOutcome_->setText(tr("Wiring %1: all %2 wires right.").arg(result->wiring()).arg(result->wires()));
        break;
    case LoopbackResult::Plug::Absent:
        testOutcome_->setText(
            tr("Wiring %1: every input stays high, as with no plug in the port.").arg(result->wiring()));
        break;
    case LoopbackResult::Plug::Faulty:
        testOutcome_->setText(tr("Wiring %1: %2 of %3 wires faulty; point at a ringed pin for its verdict.")
                                  .arg(result->wiring())
                                  .arg(result->faulty())
                                  .arg(result->wires()));
        break;
    }
}

void PinMonitor::toggleInput(int number)
{
    // Read afresh rather than trust the picture: the application may have
    // written the port since it was last drawn.
    const std::optional<PortRegisters> now = source_->read();
    if (!now)
        return;
    const std::optional<std::uint8_t> status = PinLevels(*now).statusWithInputToggled(number);
    if (!status)
        return;
    try {
        source_->writeStatus(*status);
    } catch (const portio::PortError& error) {
        showWarning(QString::fromStdString(portio::describe(error).text()));
    }
    refresh();
}
