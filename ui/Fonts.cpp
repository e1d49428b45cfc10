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
#ifdef Q_OS_WIN
    // The designed fonts under their English names (Windows outside Japan),
    // then the Japanese fonts that Windows has had since.
    const QStringList gothic{QStringLiteral("MS PGothic"),
                             QStringLiteral("Yu Gothic UI"),
                             QStringLiteral("Meiryo UI"),
                             QStringLiteral("Yu Gothic"),
                             QStringLiteral("Meiryo")};
    const QStringList mincho{QStringLiteral("MS PMincho"), QStringLiteral("Yu Mincho")};
#else
    const QStringList gothic, mincho;
#endif
    QFont::insertSubstitutions(PGothicFamily,
                               WithJapaneseFallbacks(gothic + QStringList{QStringLiteral("IPAPGothic"),
                                                                          QStringLiteral("IPA Pゴシック"),
                                                                          QStringLiteral("IPAGothic")}));
    QFont::insertSubstitutions(PMinchoFamily,
                               WithJapaneseFallbacks(mincho + QStringList{QStringLiteral("IPAPMincho"),
                                                                          QStringLiteral("IPA P明朝"),
                                                                          QStringLiteral("IPAMincho")}));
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
