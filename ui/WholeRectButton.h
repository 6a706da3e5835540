// A check box or radio button that takes a click anywhere inside its own
// rect, so the whole row a control fills answers. Qt's own take one only on
// the indicator and the caption's text, which leaves most of a 25-pixel row
// dead. Presses outside the rect, and releases there after a press inside,
// still do nothing; the keyboard and the focus frame are untouched.
#pragma once

#include <QPoint>

template <typename Button>
class WholeRectButton : public Button {
public:
    using Button::Button;

protected:
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};
