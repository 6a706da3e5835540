// The picture beside the close button's caption: Qt's own close-button
// picture, as its styles draw it when no desktop icon theme provides one,
// decoded only when the button is first drawn.
#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QPointer>
#include <QStyle>

// Read straight from the pictures Qt carries. Asking the style instead would
// first search the desktop's icon themes, which at start-up costs more than
// building the rest of the window; the style is asked only if those pictures
// are missing. Decoding the three sizes is half of what the window adds to
// an empty one's start, and nothing needs them before the first paint, so
// the engine decodes them there and hands every request to the icon made.
class CloseGlyph final : public QIconEngine {
public:
    explicit CloseGlyph(const QStyle* style);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    const QIcon& decoded();

    QPointer<const QStyle> style_;
    QIcon icon_;
};

// The close button's icon; nothing is read until it is drawn.
QIcon closeGlyph(const QStyle* style);
