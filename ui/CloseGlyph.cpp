// The close button's picture, without an icon theme lookup, decoded when first drawn.
#include "CloseGlyph.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace {

QIcon readGlyph(const QStyle* style)
{
    QIcon glyph;
    for (int size : {16, 32, 128}) {
        // Read as a PNG and nothing else. QIcon::addFile would let the
        // reader guess the format, and a guessing reader loads every image
        // plugin (gif, ico, jpeg, with libjpeg) to ask each one.
        QImageReader reader(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-close-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        if (picture.isNull())
            return (style ? style : QApplication::style())->standardIcon(QStyle::SP_DialogCloseButton);
        glyph.addPixmap(QPixmap::fromImage(picture));
    }
    return glyph;
}

} // namespace

CloseGlyph::CloseGlyph(const QStyle* style)
    : style_(style)
{
}

const QIcon& CloseGlyph::decoded()
{
    if (icon_.isNull())
        icon_ = readGlyph(style_);
    return icon_;
}

void CloseGlyph::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    decoded().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap CloseGlyph::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return decoded().pixmap(size, mode, state);
}

QPixmap CloseGlyph::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    return decoded().pixmap(size, scale, mode, state);
}

QSize CloseGlyph::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return decoded().actualSize(size, mode, state);
}

QList<QSize> CloseGlyph::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return decoded().availableSizes(mode, state);
}

QIconEngine* CloseGlyph::clone() const
{
    auto* copy = new CloseGlyph(style_);
    copy->icon_ = icon_;
    return copy;
}

QString CloseGlyph::key() const { return QStringLiteral("CloseGlyph"); }

// Never null: the style's own close picture stands in for missing files.
bool CloseGlyph::isNull() { return false; }

QIcon closeGlyph(const QStyle* style) { return QIcon(new CloseGlyph(style)); }
