// The close button's picture, without an icon theme lookup.
#include "CloseGlyph.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStyle>

QIcon closeGlyph(const QStyle* style)
{
    QIcon glyph;
    for (int size : {16, 32, 128}) {
        // Read as a PNG and nothing else. QIcon::addFile would let the
        // reader guess the format, and a guessing reader loads every image
        // plugin (gif, ico, jpeg, with libjpeg) before the window can show.
        QImageReader reader(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-close-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        if (picture.isNull())
            return style->standardIcon(QStyle::SP_DialogCloseButton);
        glyph.addPixmap(QPixmap::fromImage(picture));
    }
    return glyph;
}
