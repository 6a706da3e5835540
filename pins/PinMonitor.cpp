// Wires a register source to the connector picture.
#include "PinMonitor.h"

#include "FixedWindowKeeper.h"
#include "PortError.h"

#include "ConnectorView.h"
#include "PinLevels.h"
#include "PortFileWatcher.h"

#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

PinMonitor::PinMonitor(std::unique_ptr<RegisterSource> source, QWidget* parent)
    : QWidget(parent)
    , source_(std::move(source))
    , view_(new ConnectorView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    layout->setSizeConstraint(QLayout::SetFixedSize);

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
        showWarning(QString::fromUtf8(error.what()) + QLatin1Char('.'));
    }
    refresh();
}
