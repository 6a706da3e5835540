// The real window, driven by mouse and keyboard over a recording fake port.
#include "main.h"

#include "BackendSlot.h"
#include "ControllerCalls.h"
#include "FormGeometry.h"
#include "PortText.h"
#include "RecordingPort.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHash>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

// Registers Calls with Qt's meta-type system, which QTest::addColumn and QFETCH need before a
// column can hold that type.
Q_DECLARE_METATYPE(Calls)

namespace {

// Turns each recorded call into one trace line and joins them, so a failed QCOMPARE prints both
// whole sequences side by side rather than just saying two vectors differ.
QString describe(const Calls& calls)
{
    QStringList lines;
    for (const PortCall& call : calls)
        lines << QString::fromStdString(portio::traceLine(char(call.kind), call.address, call.value));
    return lines.join(QStringLiteral(", "));
}

// The twelve controls that each drive one port line, named as their object names; the close button
// drives none and so is left out.
constexpr const char* kLineControls[] = {"D0", "D1", "D2",     "D3",       "D4",   "D5",
                                         "D6", "D7", "Strobe", "AUTOFXIN", "INIT", "SLCTIN"};

// The corner pixels just inside `rect`, or its centre.
QPoint pointIn(const QRect& rect, const QString& where)
{
    // Any other word picks a corner: not ending in "left" gives the right edge, not starting with
    // "top" gives the bottom; for a button's own 65x25 rect, "bottom right" gives (64, 24), since
    // QRect's right() and bottom() are the last pixels inside.
    if (where == QLatin1String("centre"))
        return rect.center();
    return {where.endsWith(QLatin1String("left")) ? rect.left() : rect.right(),
            where.startsWith(QLatin1String("top")) ? rect.top() : rect.bottom()};
}

// Where the style draws the box or the circle.
QPoint indicatorCentre(QAbstractButton* button)
{
    // initFrom fills the option's rect and state from the button, which the style needs to place
    // the indicator.
    QStyleOptionButton option;
    option.initFrom(button);
    // Anything that is not a check box is measured as a radio button.
    const bool box = qobject_cast<QCheckBox*>(button);
    return button->style()
        ->subElementRect(box ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, button)
        .center();
}

} // namespace

// Qt Test calls init before and cleanup after every test function and every data row, so each
// starts with a fresh fake port and a newly built window.
class TParPortDemoTest : public QObject {
    Q_OBJECT

private:
    // Non-owning: the fake itself is handed to portio::install, and this pointer is kept only to
    // preset, script and read its calls.
    portio::RecordingPort* port = nullptr;
    std::unique_ptr<TParPortDemo> window;

    void expectCalls(const Calls& expected) { QCOMPARE(describe(port->calls()), describe(expected)); }
    // findChild searches recursively, so controls inside the two group boxes are found too; it
    // returns null for an unknown name.
    QWidget* child(const QString& name) { return window->findChild<QWidget*>(name); }
    // Clicks at x = 8, halfway down, a point inside every control's rect.
    void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(8, control->height() / 2)); }

private slots:
    // The fake must be installed before the window is built, because the constructor already
    // drives all twelve lines through it.
    void init()
    {
        auto fake = std::make_unique<portio::RecordingPort>();
        port = fake.get();
        // The presets are what the construction's reads return, so the expected call lists start
        // from known register values.
        port->preset(kData, kStartData);
        port->preset(kControl, kStartControl); // as ParPort1 left it
        portio::install(std::move(fake));
        window = std::make_unique<TParPortDemo>();
        window->show();
        // Waiting for activation matters: focus checks and key clicks only land once the window is
        // the active one.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup()
    {
        // Destroys the window first; the pointer is nulled because the test never owned the fake
        // it pointed into.
        window.reset();
        port = nullptr;
    }

    // No clearCalls here, so the recorded calls are exactly those the constructor made.
    void constructionDrivesTwelveLinesLowInOrder()
    {
        expectCalls(twelveLinesLowFromStart());
        for (QAbstractButton* control : window->findChildren<QAbstractButton*>())
            QVERIFY2(!control->isChecked(), qPrintable(control->objectName()));
        QCOMPARE(QApplication::focusWidget(), window->D0);
    }

    // Each click reads its register and writes it back with one bit changed: D lines set their
    // bit, INIT sets bit 2 (0x0B becomes 0x0F), while Strobe, AUTOFXIN and SLCTIN clear bits 0, 1
    // and 3 (0x0B becomes 0x0A, 0x09 and 0x03).
    void eachControlMakesItsOneCall_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<Calls>("calls");
        // From all pins low: the line's bit goes to its high level.
        QTest::newRow("Strobe, pin 1") << "Strobe" << Calls{R(kControl, 0x0B), W(kControl, 0x0A)};
        QTest::newRow("D0, pin 2") << "D0" << Calls{R(kData, 0x00), W(kData, 0x01)};
        QTest::newRow("D1, pin 3") << "D1" << Calls{R(kData, 0x00), W(kData, 0x02)};
        QTest::newRow("D2, pin 4") << "D2" << Calls{R(kData, 0x00), W(kData, 0x04)};
        QTest::newRow("D3, pin 5") << "D3" << Calls{R(kData, 0x00), W(kData, 0x08)};
        QTest::newRow("D4, pin 6") << "D4" << Calls{R(kData, 0x00), W(kData, 0x10)};
        QTest::newRow("D5, pin 7") << "D5" << Calls{R(kData, 0x00), W(kData, 0x20)};
        QTest::newRow("D6, pin 8") << "D6" << Calls{R(kData, 0x00), W(kData, 0x40)};
        QTest::newRow("D7, pin 9") << "D7" << Calls{R(kData, 0x00), W(kData, 0x80)};
        QTest::newRow("AUTOFXIN, pin 14") << "AUTOFXIN" << Calls{R(kControl, 0x0B), W(kControl, 0x09)};
        QTest::newRow("INIT, pin 16") << "INIT" << Calls{R(kControl, 0x0B), W(kControl, 0x0F)};
        QTest::newRow("SLCTIN, pin 17") << "SLCTIN" << Calls{R(kControl, 0x0B), W(kControl, 0x03)};
    }
    void eachControlMakesItsOneCall()
    {
        QFETCH(QString, control);
        QFETCH(Calls, calls);
        // Drops the construction's calls so only the click's read and write remain.
        port->clearCalls();
        click(child(control));
        expectCalls(calls);
    }

    void aClickAnywhereInTheRectActsAsOneOnTheIndicator_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("where");
        for (const char* control : kLineControls)
            for (const char* where : {"top left", "top right", "bottom left", "bottom right", "centre"})
                QTest::addRow("%s, %s", control, where) << control << where;
    }
    void aClickAnywhereInTheRectActsAsOneOnTheIndicator()
    {
        QFETCH(QString, control);
        QFETCH(QString, where);
        // Twice: a check box goes high and low again, a radio button reports
        // only the click that checks it.
        const auto clickTwice = [this, &control](const std::function<QPoint(QAbstractButton*)>& at) {
            // Looked up on every call, because the window is rebuilt between the two runs and an
            // earlier pointer would be stale.
            auto* button = window->findChild<QAbstractButton*>(control);
            port->clearCalls();
            for (int i = 0; i < 2; ++i)
                QTest::mouseClick(button, Qt::LeftButton, {}, at(button));
            // Returns the trace and the final check state: a check box clicked twice ends
            // unchecked, a radio button checked.
            return std::pair(describe(port->calls()), button->isChecked());
        };
        // Sent to the control itself: a check box's bottom row is also the
        // top row of the next one, which lies above it.
        const auto atPoint = clickTwice([&where](QAbstractButton* button) { return pointIn(button->rect(), where); });
        // Rebuilding the window and the fake makes the indicator run start from the same unchecked
        // state and register values as the first run.
        cleanup();
        init();
        const auto onIndicator = clickTwice(indicatorCentre);
        // Without this, two runs that both made no calls would compare equal and the test would
        // pass vacuously.
        QVERIFY(!onIndicator.first.isEmpty());
        QCOMPARE(atPoint, onIndicator);
    }

    void aPressJustOutsideTheRectReportsNothing_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("dx");
        for (const char* control : kLineControls) {
            QTest::addRow("%s, 1 px left", control) << control << -1;
            QTest::addRow("%s, 1 px right", control) << control << 1;
        }
    }
    void aPressJustOutsideTheRectReportsNothing()
    {
        QFETCH(QString, control);
        QFETCH(int, dx);
        auto* button = window->findChild<QAbstractButton*>(control);
        // x = -1 and x = width are the first columns just outside the rect on the left and the
        // right.
        const int x = dx < 0 ? -1 : button->width();
        const QPoint inWindow = button->mapTo(window.get(), QPoint(x, button->height() / 2));
        // Confirms the point lands on the group box and not on a neighbouring control, so the
        // window-level click really misses every button.
        QCOMPARE(window->childAt(inWindow), button->parentWidget()); // the group box
        port->clearCalls();
        // Through the window, which hands the press to whatever lies there.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, inWindow);
        QVERIFY(!button->isChecked());
        expectCalls({});
        // And handed to the control itself, as a press it has grabbed would
        // be: outside its own rect it is still no click.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(x, button->height() / 2));
        QVERIFY(!button->isChecked());
        expectCalls({});
    }

    void aPressInsideReleasedOutsideReportsNothing_data()
    {
        QTest::addColumn<QString>("control");
        for (const char* control : kLineControls)
            QTest::newRow(control) << control;
    }
    // Pressed on the indicator, which any hit test accepts, then released one pixel right of the
    // rect; the release outside cancels the click.
    void aPressInsideReleasedOutsideReportsNothing()
    {
        QFETCH(QString, control);
        auto* button = window->findChild<QAbstractButton*>(control);
        port->clearCalls();
        QTest::mousePress(button, Qt::LeftButton, {}, indicatorCentre(button));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(button->width(), button->height() / 2));
        QVERIFY(!button->isChecked());
        expectCalls({});
    }

    // Every event reads the data register then writes bit 7 flipped from what it read: 0x00 to
    // 0x80, 0x80 to 0x00, and Space again 0x00 to 0x80.
    void checkBoxReportsEveryClickWithTheNewState()
    {
        port->clearCalls();
        click(window->D7);
        QVERIFY(window->D7->isChecked());
        click(window->D7);
        QVERIFY(!window->D7->isChecked());
        QTest::keyClick(window->D7, Qt::Key_Space);
        expectCalls({R(kData, 0x00), W(kData, 0x80), R(kData, 0x80), W(kData, 0x00), R(kData, 0x00), W(kData, 0x80)});
    }

    // Nothing was written, so the control goes back to what the pin shows.
    void aClickWhoseReadFailsWritesNothingAndTheControlShowsThePinAgain()
    {
        port->clearCalls();
        // Scripts only the next read of the data register to fail; the recorded read shows 0xFF
        // and no write follows it.
        port->scriptFailedRead(kData);
        click(window->D3);
        QVERIFY(!window->D3->isChecked());
        expectCalls({R(kData, 0xFF)});

        // The next click reads again: checked, so pin 5 high.
        click(window->D3);
        QVERIFY(window->D3->isChecked());
        // No clearCalls between the clicks, so the failed read stays at the head of the list.
        expectCalls({R(kData, 0xFF), R(kData, 0x00), W(kData, 0x08)});
    }

    void aRadioWhoseReadFailsGivesTheCheckBackToTheOneBefore_data()
    {
        QTest::addColumn<QString>("before"); // the radio raised before; empty for none
        QTest::newRow("none before") << "";
        QTest::newRow("INIT before") << "INIT";
    }
    void aRadioWhoseReadFailsGivesTheCheckBackToTheOneBefore()
    {
        QFETCH(QString, before);
        // With "INIT", clicking it first makes INIT the radio the window restores when SLCTIN's
        // read fails.
        auto* earlier = before.isEmpty() ? nullptr : window->findChild<QRadioButton*>(before);
        if (earlier)
            click(earlier);
        port->clearCalls();
        port->scriptFailedRead(kControl);
        click(window->SLCTIN);
        QVERIFY(!window->SLCTIN->isChecked());
        // Only the radio clicked before may hold the check; with none before, all three stay
        // unchecked.
        for (QRadioButton* radio : {window->Strobe, window->AUTOFXIN, window->INIT})
            QCOMPARE(radio->isChecked(), radio == earlier);
        expectCalls({R(kControl, 0xFF)});

        // Clicked again, it reads again and takes the check.
        click(window->SLCTIN);
        QVERIFY(window->SLCTIN->isChecked());
        // The failed read, then this click's read and write.
        QCOMPARE(port->calls().size(), 3u);
    }

    void radioReportsOnlyWhenItBecomesChecked()
    {
        port->clearCalls();
        click(window->Strobe);
        click(window->INIT);
        QVERIFY(!window->Strobe->isChecked());
        QVERIFY(window->INIT->isChecked());
        // Strobe went high (bit 0 cleared) and stays so; INIT then raised.
        expectCalls({R(kControl, 0x0B), W(kControl, 0x0A), R(kControl, 0x0A), W(kControl, 0x0E)});

        // A click or Space on the radio already checked keeps it checked and must make no call at
        // all.
        port->clearCalls();
        click(window->INIT);
        QTest::keyClick(window->INIT, Qt::Key_Space);
        QVERIFY(window->INIT->isChecked());
        expectCalls({});
    }

    void arrowKeysMoveAmongRadiosAndCheckTheOneReached()
    {
        click(window->Strobe);
        port->clearCalls();
        QTest::keyClick(window->Strobe, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), window->AUTOFXIN);
        QVERIFY(window->AUTOFXIN->isChecked());
        QVERIFY(!window->Strobe->isChecked());
        // The arrow moves focus and check together; Strobe losing the check makes no call, and
        // AUTOFXIN clears bit 1 of 0x0A, writing 0x08.
        expectCalls({R(kControl, 0x0A), W(kControl, 0x08)});
    }

    void tabStopsAreTheCheckBoxesTheCheckedRadioAndTheButton()
    {
        auto tabPath = [this] {
            window->D0->setFocus();
            QStringList path{QApplication::focusWidget()->objectName()};
            // Ten steps bound the loop, so a tab order that never reaches BitBtn1 ends with a
            // wrong path rather than hanging.
            for (int i = 0; i < 10 && QApplication::focusWidget() != window->BitBtn1; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                path << QApplication::focusWidget()->objectName();
            }
            return path.join(QLatin1Char(' '));
        };
        // No radio is checked yet, so all four are skipped by Tab.
        QCOMPARE(tabPath(), QStringLiteral("D0 D1 D2 D3 D4 D5 D6 D7 BitBtn1"));
        click(window->INIT);
        // Once checked, INIT takes Tab focus and appears between D7 and the button.
        QCOMPARE(tabPath(), QStringLiteral("D0 D1 D2 D3 D4 D5 D6 D7 INIT BitBtn1"));
    }

    void keysThatCloseAndKeysThatDoNot_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        // Kept as int, converted back to Qt::Key and Qt::KeyboardModifiers when the key is sent.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("closes");
        QTest::newRow("C on a check box") << "D0" << int(Qt::Key_C) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt+C on a check box") << "D0" << int(Qt::Key_C) << int(Qt::AltModifier) << true;
        QTest::newRow("Alt+C on the button") << "BitBtn1" << int(Qt::Key_C) << int(Qt::AltModifier) << true;
        QTest::newRow("Enter on the button") << "BitBtn1" << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("keypad Enter on the button")
            << "BitBtn1" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Space on the button") << "BitBtn1" << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
        QTest::newRow("Enter on a check box") << "D3" << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
        QTest::newRow("Esc on a check box") << "D0" << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
        QTest::newRow("Esc on the button") << "BitBtn1" << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
        QTest::newRow("X on a check box") << "D0" << int(Qt::Key_X) << int(Qt::NoModifier) << false;
    }
    void keysThatCloseAndKeysThatDoNot()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, closes);
        QWidget* target = child(focus);
        target->setFocus();
        port->clearCalls();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (closes) {
            QTRY_VERIFY(!window->isVisible()); // a mnemonic presses its button with a short animation
        } else {
            QVERIFY(!window->BitBtn1->isDown()); // no animated press started: nothing closes later
            QVERIFY(window->isVisible());
        }
        // The close button never becomes the default, which is why Enter on a check box closes
        // nothing.
        QVERIFY(!window->BitBtn1->isDefault());
        // Object names starting with D are the check boxes; the key must not have toggled the one
        // focused.
        if (focus.startsWith(QLatin1Char('D')))
            QCOMPARE(window->findChild<QCheckBox*>(focus)->isChecked(), false);
        // Closing goes through no handler that touches the port, and the other keys reach none
        // either.
        expectCalls({});
    }

    void closeButtonAndCloseBoxCloseWithoutTouchingThePort()
    {
        port->clearCalls();
        click(window->BitBtn1);
        QVERIFY(!window->isVisible());

        window->show();
        // Exposed rather than active: the close request only needs a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->windowHandle()->close(); // what the window manager's close box asks for
        QVERIFY(!window->isVisible());
        expectCalls({});
    }

    void formHasItsTitleSizePlaceAndFont()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("Tenvaro"));
        QCOMPARE(window->size(), QSize(FormGeometry::kClientWidth, FormGeometry::kClientHeight));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->pos(), QPoint(FormGeometry::kLeft, FormGeometry::kTop));
        QCOMPARE(window->windowType(), Qt::Dialog);
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const QFontInfo font(window->font());
        // QFontInfo reports the font actually resolved, not the one requested.
        QCOMPARE(font.pixelSize(), 12);
        QVERIFY2(QFontDatabase::writingSystems(font.family()).contains(QFontDatabase::Japanese),
                 qPrintable(font.family()));
        // NoFocus is zero, so the negation checks that neither group box can take focus.
        QVERIFY(!window->DataGroup->focusPolicy() && !window->CtrlGroup->focusPolicy());
        QVERIFY(window->DataGroup->title().isEmpty() && window->CtrlGroup->title().isEmpty());
        QVERIFY(!window->BitBtn1->icon().isNull());
    }

    void controlsSitWhereTheFormPutsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        const QHash<QString, QString> captions = {
            {"D0", "2: D0"},           {"D1", "3: D1"},
            {"D2", "4: D2"},           {"D3", "5: D3"},
            {"D4", "6: D4"},           {"D5", "7: D5"},
            {"D6", "8: D6"},           {"D7", "9: D7"},
            {"Strobe", "1: #STROBE"},  {"AUTOFXIN", "14 :AUTOFX"},
            {"INIT", "16: INIT"},      {"SLCTIN", "17: SLCTIN"},
            {"BitBtn1", "閉じる(&C)"},
        };
        // Rows come from the same table the window is built from, so the test checks the built
        // window against it; group boxes get an empty caption from the hash lookup.
        for (const FormGeometry::Place& at : FormGeometry::kControls) {
            // string_view carries no terminator, so its size is passed explicitly.
            const QString name = QString::fromLatin1(at.name.data(), qsizetype(at.name.size()));
            QTest::newRow(qPrintable(name))
                << name << QString::fromLatin1(at.parent.data(), qsizetype(at.parent.size()))
                << QRect(at.left, at.top, at.width, at.height) << captions.value(name);
        }
    }
    void controlsSitWhereTheFormPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QWidget* control = child(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), geometry);
        // Only buttons have a caption to compare; the group boxes skip this check.
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            QCOMPARE(button->text(), caption);
    }

    void everyCaptionFitsItsControl_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "Strobe", "AUTOFXIN", "INIT", "SLCTIN", "BitBtn1"})
            QTest::newRow(name) << name;
    }
    void everyCaptionFitsItsControl()
    {
        QFETCH(QString, name);
        auto* control = window->findChild<QAbstractButton*>(name);
        QString text = control->text();
        // The ampersand only marks the mnemonic and is never drawn, so it takes no width.
        text.remove(QLatin1Char('&'));
        const QFontMetrics metrics(control->font());
        QRect room;
        int needed = metrics.horizontalAdvance(text);
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            QStyleOptionButton option;
            option.initFrom(box);
            room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            QStyleOptionButton option;
            option.initFrom(radio);
            room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
        } else {
            QStyleOptionButton option;
            option.initFrom(control);
            option.icon = control->icon();
            option.iconSize = control->iconSize();
            room = control->style()->subElementRect(QStyle::SE_PushButtonContents, &option, control);
            needed += control->iconSize().width() + 4; // the gap the style leaves after the icon
        }
        // Clipped to the control's own rect, so contents the style places past the edge are not
        // counted as room.
        room = room.intersected(control->rect());
        QVERIFY2(room.width() >= needed,
                 qPrintable(QStringLiteral("%1 needs %2 px, has %3").arg(text).arg(needed).arg(room.width())));
        // One line of text must also fit vertically.
        QVERIFY(room.height() >= metrics.height());
    }
};

// Creates the application object and runs every private slot as a test.
QTEST_MAIN(TParPortDemoTest)
#include "TParPortDemoTest.moc"
