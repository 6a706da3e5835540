// A second baseline for the start-up benchmark: the empty window of
// Tenvaro's size with one caption in Tenvaro's face, so the cost of showing
// any text at all (fontconfig, FreeType, HarfBuzz, the face) can be told
// apart from the cost of Tenvaro's own controls.
#include "FormGeometry.h"

#include "FormFont.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("LabelWindow"));
    window.setFixedSize(FormGeometry::kClientWidth, FormGeometry::kClientHeight);
    window.setFont(formFont());
    QLabel caption(QStringLiteral("2: D0"), &window);
    caption.setGeometry(16, 8, 65, 25);
    window.show();
    return app.exec();
}
