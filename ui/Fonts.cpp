#include "ui/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace ui::fonts {
namespace {

QFont Designed(const QString& family) {
    QFont font(family);
    font.setPixelSize(DesignedPixelSize);
    font.setStyle(QFont::StyleNormal);
    font.setWeight(QFont::Normal);
    return font;
}

// The preferred families first, then every other font that can show Japanese.
QStringList WithJapaneseFallbacks(QStringList preferred) {
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
        if (!preferred.contains(family)) preferred.append(family);
    }
    return preferred;
}

}  // namespace

void InstallSubstitutions() {
    QFont::insertSubstitutions(
        PGothicFamily,
        WithJapaneseFallbacks(
            {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"), QStringLiteral("IPAGothic")}));
    QFont::insertSubstitutions(
        PMinchoFamily,
        WithJapaneseFallbacks(
            {QStringLiteral("IPAPMincho"), QStringLiteral("IPA P明朝"), QStringLiteral("IPAMincho")}));
}

QFont PGothic() { return Designed(PGothicFamily); }
QFont PMincho() {
    QFont font = Designed(PMinchoFamily);
    // It shows numbers only, which every font has: looking up fallback fonts
    // for other characters would cost the first frame half a millisecond.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

}  // namespace ui::fonts
