// Keeps a fixed-size window out of the maximised and full-screen states
// under Wayland. There the frame is Qt's own, whose maximise button shows
// whatever the window's flags say, and a compositor may maximise any window
// (weston: Super+Shift+M). A maximised surface must then take the size the
// compositor gives it, which a fixed-size window never does: weston calls
// that a protocol error, and Qt ends the process. So the window is hidden
// as soon as Qt reports the state, which lets its surface go before it is
// drawn again, and shown anew, unmaximised and at its own size, on the
// loop's next turn. Under
// X11 the window manager refuses these states from the window's size hints;
// nothing is done there. A message box (fixed-size too) that runs its own
// loop ends it when hidden, as if its button had been pressed, and goes.
#pragma once

#include <QObject>

class QWidget;

class FixedWindowKeeper : public QObject {
    Q_OBJECT

public:
    // Watches `window` (a top-level widget) for as long as it lives.
    static void keep(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FixedWindowKeeper(QWidget* window);
    void showAgain();

    QWidget* window_;
};
