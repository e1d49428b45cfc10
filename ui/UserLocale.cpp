/*
 * Reads the system locale's decimal point on each call: "," gives ',', a non-ASCII one '.'.
 */
#include "ui/UserLocale.h"

#include <QLocale>
#include <QString>

char TUserLocale::DecimalSeparator() const {
    const QString separator = QLocale::system().decimalPoint();
    if (separator.size() == 1 && separator.front().unicode() < 0x80)
        return static_cast<char>(separator.front().unicode());
    return '.';
}
