// The window's close button: a push button that is neither default nor cancel,
// yet takes Enter while it has the focus: Enter is the key most users press
// on a focused button, and here it closes the window as Space does. (Qt
// presses a non-default button only on Space.)
#pragma once

#include <QPushButton>

class CloseButton : public QPushButton {
    Q_OBJECT

public:
    explicit CloseButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
