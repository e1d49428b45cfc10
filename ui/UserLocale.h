#pragma once

#include "core/Dialogs.h"

// The user's decimal separator, as the system locale gives it.
class TUserLocale : public core::IUserLocale {
public:
    // A separator that is not a single ASCII character cannot occur in an
    // array file's count line; it is taken as ".".
    char DecimalSeparator() const override;
};
