// The window: its controls, their click handlers, and the two globals whose
// lifetime frames the whole run.
#include "main.h"

#include "CloseButton.h"
#include "CloseGlyph.h"
#include "Db25Pinout.h"
#include "FormFont.h"
#include "FormGeometry.h"
#include "FormStyle.h"
#include "WholeRectButton.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>

#include <string_view>
#include <type_traits>

#ifdef TENVARO_FAULT_INJECTION
#include <stdexcept>
#endif

ParPort ParPort1{ParPort::Unopened{}};
TParPortDemo* ParPortDemo = nullptr;

namespace {

using CheckBox = WholeRectButton<QCheckBox>;
using RadioButton = WholeRectButton<QRadioButton>;

template <typename Control>
Control* place(QStyle* style, QWidget* parent, const char* name, const QString& caption = {})
{
    const FormGeometry::Place& at = FormGeometry::of(name);
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setStyle(style);
    control->setGeometry(at.left, at.top, at.width, at.height);
    if constexpr (!std::is_same_v<Control, QGroupBox>)
        control->setText(caption);
    return control;
}

// The caption of the control that drives `line` (ParPort's numbering): its
// pin's, from the connector's pin table.
QString captionOf(std::uint32_t line)
{
    const std::string_view caption = portio::Db25Pinout::pin(portio::Db25Pinout::kLinePins.at(line)).caption;
    return QString::fromLatin1(caption.data(), qsizetype(caption.size()));
}

// A radio button is a tab stop only while it is checked; the arrow keys still
// move among all four.
void followTabStop(QRadioButton* button)
{
    button->setFocusPolicy(Qt::ClickFocus);
    QObject::connect(button, &QRadioButton::toggled, button,
                     [button](bool checked) { button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus); });
}

#ifdef TENVARO_FAULT_INJECTION
// Only in the tests' build of the window: lets process tests make window
// creation or a click handler fail.
void injectFault(const char* where)
{
    if (qEnvironmentVariable("TENVARO_TEST_THROW") == QLatin1String(where))
        throw std::runtime_error(std::string("Injected failure in ") + where);
}
#else
void injectFault(const char*) {}
#endif

} // namespace

// A dialog-style window: typed as a dialog, so window managers give it a
// dialog's frame and menu, and asked for a title bar with a close box only.
TParPortDemo::TParPortDemo(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    buildForm();
    connectHandlers();
    // Every pin low, to match the unchecked controls.
    for (std::uint32_t line = 0; line < ParPort::kLineCount; ++line)
        ParPort1.SetLine(line, 0);
    injectFault("window");
}

TParPortDemo::~TParPortDemo() = default;

void TParPortDemo::buildForm()
{
    setObjectName(QStringLiteral("ParPortDemo"));
    setWindowTitle(QStringLiteral("Tenvaro"));
    setFont(formFont());
    setFixedSize(FormGeometry::kClientWidth, FormGeometry::kClientHeight);
    auto* style = new FormStyle;
    style->setParent(this);
    move(FormGeometry::kLeft, FormGeometry::kTop);

    DataGroup = place<QGroupBox>(style, this, "DataGroup");
    D0 = place<CheckBox>(style, DataGroup, "D0", captionOf(1));
    D1 = place<CheckBox>(style, DataGroup, "D1", captionOf(2));
    D2 = place<CheckBox>(style, DataGroup, "D2", captionOf(3));
    D3 = place<CheckBox>(style, DataGroup, "D3", captionOf(4));
    D4 = place<CheckBox>(style, DataGroup, "D4", captionOf(5));
    D5 = place<CheckBox>(style, DataGroup, "D5", captionOf(6));
    D6 = place<CheckBox>(style, DataGroup, "D6", captionOf(7));
    D7 = place<CheckBox>(style, DataGroup, "D7", captionOf(8));
    CtrlGroup = place<QGroupBox>(style, this, "CtrlGroup");
    Strobe = place<RadioButton>(style, CtrlGroup, "Strobe", captionOf(0));
    AUTOFXIN = place<RadioButton>(style, CtrlGroup, "AUTOFXIN", captionOf(9));
    INIT = place<RadioButton>(style, CtrlGroup, "INIT", captionOf(10));
    SLCTIN = place<RadioButton>(style, CtrlGroup, "SLCTIN", captionOf(11));
    BitBtn1 = place<CloseButton>(style, this, "BitBtn1", QStringLiteral("閉じる(&C)"));
    BitBtn1->setIcon(closeGlyph(style));

    for (QRadioButton* button : {Strobe, AUTOFXIN, INIT, SLCTIN})
        followTabStop(button);
    QWidget* order[] = {D0, D1, D2, D3, D4, D5, D6, D7, Strobe, AUTOFXIN, INIT, SLCTIN, BitBtn1};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    D0->setFocus();
}

void TParPortDemo::connectHandlers()
{
    // A check box reports every click; a radio button only when it becomes
    // checked (clicked() would fire again on a checked one, and toggled(false)
    // when another one takes the check).
    const std::pair<QCheckBox*, void (TParPortDemo::*)(QObject*)> boxes[] = {
        {D0, &TParPortDemo::D0Click}, {D1, &TParPortDemo::D1Click}, {D2, &TParPortDemo::D2Click},
        {D3, &TParPortDemo::D3Click}, {D4, &TParPortDemo::D4Click}, {D5, &TParPortDemo::D5Click},
        {D6, &TParPortDemo::D6Click}, {D7, &TParPortDemo::D7Click},
    };
    // Named, not structured bindings: clang 14, which lint.clang-tidy parses
    // with, does not yet let a lambda capture those.
    for (const auto& entry : boxes) {
        QCheckBox* box = entry.first;
        const auto handler = entry.second;
        connect(box, &QCheckBox::clicked, this, [this, box, handler] { (this->*handler)(box); });
    }

    const std::pair<QRadioButton*, void (TParPortDemo::*)(QObject*)> radios[] = {
        {Strobe, &TParPortDemo::StrobeClick},
        {AUTOFXIN, &TParPortDemo::AUTOFXINClick},
        {INIT, &TParPortDemo::INITClick},
        {SLCTIN, &TParPortDemo::SLCTINClick},
    };
    for (const auto& entry : radios) {
        QRadioButton* radio = entry.first;
        const auto handler = entry.second;
        connect(radio, &QRadioButton::toggled, this, [this, radio, handler](bool checked) {
            if (checked && !undoing_)
                (this->*handler)(radio);
        });
    }

    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    // The caption's underlined C presses the close button with or without
    // Alt: nothing in the window takes typed text, so a bare C cannot mean
    // anything else. Alt+C comes with the caption's mnemonic.
    auto* accelerator = new QShortcut(QKeySequence(Qt::Key_C), this);
    connect(accelerator, &QShortcut::activated, BitBtn1, &QPushButton::click);
}

namespace {
std::int32_t stateOf(const QAbstractButton* control) { return control->isChecked() ? 1 : 0; }
} // namespace

void TParPortDemo::drive(std::uint32_t line, QAbstractButton* control)
{
    ParPort1.SetLine(line, stateOf(control));
    auto* radio = qobject_cast<QRadioButton*>(control);
    if (!ParPort1.LastReadFailed()) {
        if (radio)
            raisedRadio_ = radio;
        return;
    }
    if (radio)
        undoRadio(radio);
    else
        control->setChecked(!control->isChecked());
}

void TParPortDemo::undoRadio(QRadioButton* radio)
{
    undoing_ = true;
    if (raisedRadio_) {
        raisedRadio_->setChecked(true); // takes the check from `radio`
    } else {
        // None was checked before: the group lets go only without exclusivity.
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
    undoing_ = false;
}

void TParPortDemo::StrobeClick(QObject*) { drive(0, Strobe); }
void TParPortDemo::D0Click(QObject*)
{
    injectFault("click");
    drive(1, D0);
}
void TParPortDemo::D1Click(QObject*) { drive(2, D1); }
void TParPortDemo::D2Click(QObject*) { drive(3, D2); }
void TParPortDemo::D3Click(QObject*) { drive(4, D3); }
void TParPortDemo::D4Click(QObject*) { drive(5, D4); }
void TParPortDemo::D5Click(QObject*) { drive(6, D5); }
void TParPortDemo::D6Click(QObject*) { drive(7, D6); }
void TParPortDemo::D7Click(QObject*) { drive(8, D7); }
void TParPortDemo::AUTOFXINClick(QObject*) { drive(9, AUTOFXIN); }
void TParPortDemo::INITClick(QObject*) { drive(10, INIT); }
void TParPortDemo::SLCTINClick(QObject*) { drive(11, SLCTIN); }
