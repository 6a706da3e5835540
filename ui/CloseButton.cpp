// Enter on the focused close button presses it.
#include "CloseButton.h"

#include <QKeyEvent>

CloseButton::CloseButton(QWidget* parent)
    : QPushButton(parent)
{
    // Keeps the button from being made the default, which the window's tests check.
    setAutoDefault(false);
    setDefault(false);
}

void CloseButton::keyPressEvent(QKeyEvent* event)
{
    // Keypad Enter carries KeypadModifier, so it is masked off; any other modifier falls through.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    // Everything else, Space included, keeps QPushButton's handling.
    QPushButton::keyPressEvent(event);
}
