#pragma once

#include <QFont>
#include <QString>

// The window's Japanese fonts. The designed families are the Windows ones;
// substitutions map them to the installed, metric-compatible IPA fonts.
namespace ui::fonts {

inline const QString PGothicFamily = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString PMinchoFamily = QStringLiteral("ＭＳ Ｐ明朝");
inline constexpr int DesignedPixelSize = 12;

// Maps the designed families to IPA P Gothic / IPA P Mincho, then to any other
// installed Japanese font. Needs a QGuiApplication.
void InstallSubstitutions();

QFont PGothic();  // the form's font: 12-pixel characters, no style
QFont PMincho();  // the chart's axis font: 12-pixel characters, no style

}  // namespace ui::fonts
