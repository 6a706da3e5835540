// The window's font and its fallbacks.
#include "FormFont.h"

#include <QStringList>

QFont formFont()
{
    QFont font;
    // Ume P Gothic is proportional like the window's own face and about as
    // narrow, so "1: #STROBE" still fits its 81-pixel radio button; the IPA
    // faces are wider and only a last resort.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("UmePlus P Gothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    // The face's own hinting, which keeps the 12-pixel captions as crisp as
    // the face was made to be. The default (vertical-only) hinting hands a
    // CJK face to FreeType's auto-hinter, which at start reads dozens of
    // ideographs scattered over the font file to measure it: about 1.7 MB
    // more resident memory.
    font.setHintingPreference(QFont::PreferFullHinting);
    // Font merging stays on, although each listed face has every character
    // of the captions: without one of them installed (a build from source,
    // say) it is what still finds the Japanese glyphs in whatever face the
    // desktop has. It costs fontconfig's fallback lists at the first paint.
    return font;
}
