// The close button's picture, without an icon theme lookup.
#include "CloseGlyph.h"

#include <QFile>
#include <QStyle>

QIcon closeGlyph(const QStyle* style)
{
    QIcon glyph;
    for (int size : {16, 32, 128}) {
        // Named with its suffix, so Qt needs no MIME lookup to read it.
        const QString file = QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-close-%1.png")
                                 .arg(size);
        if (!QFile::exists(file))
            return style->standardIcon(QStyle::SP_DialogCloseButton);
        glyph.addFile(file, QSize(size, size));
    }
    return glyph;
}
