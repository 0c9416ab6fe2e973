// Prints what CodeIdentity says about this very program: the requirement for
// "dev.morvane.fancontrol" (text, then "strong" or "weak") and its own leaf hash
// ("none" without one), one per line.

#include <iostream>

#include "Quellis/identity/CodeIdentity.h"

int main() {
    const auto requirement = CodeIdentity::requirement("dev.morvane.fancontrol");
    std::cout << requirement.text << "\n"
              << (requirement.strong ? "strong" : "weak") << "\n"
              << CodeIdentity::ownLeafHash().value_or("none") << "\n";
    return 0;
}
