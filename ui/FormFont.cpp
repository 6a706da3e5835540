// The form's font and its fallbacks.
#include "FormFont.h"

#include <QStringList>

QFont formFont()
{
    QFont font;
    // Ume P Gothic is proportional like the form's own face and about as
    // narrow, so "1: #STROBE" still fits its 81-pixel radio button; the IPA
    // faces are wider and only a last resort.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("UmePlus P Gothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    // The font's own hinting, as the platform the form was drawn for renders
    // it. The default (vertical-only) hinting hands a CJK face to FreeType's
    // auto-hinter, which at start reads dozens of ideographs scattered over
    // the font file to measure it: about 1.7 MB more resident memory.
    font.setHintingPreference(QFont::PreferFullHinting);
    // Every caption is drawn from the one face: each listed face has all of
    // their characters, and the package depends on one of them. Without
    // this, Qt asks fontconfig for a sorted list of every installed font, per
    // script, to find fallbacks the captions never need: a fifth of the
    // first paint's instructions.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}
