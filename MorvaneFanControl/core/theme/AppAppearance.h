#pragma once
// The user's light or dark choice. Stored by its text value.

#include "Quellis/support/TextEnum.h"

namespace morvane {

class AppAppearance : public TextEnum<AppAppearance> {
public:
    TEXT_ENUM_CASES(AppAppearance, system, light, dark)
};

AppAppearance decodeAppAppearance(const Json& json);

}  // namespace morvane
