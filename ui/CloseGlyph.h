// The picture beside the close button's caption: Qt's own close-button
// picture, as its styles draw it when no desktop icon theme provides one.
#pragma once

#include <QIcon>

class QStyle;

// Read straight from the pictures Qt carries. Asking the style instead would
// first search the desktop's icon themes, which at start-up costs more than
// building the rest of the window; the style is asked only if those pictures
// are missing.
QIcon closeGlyph(const QStyle* style);
