// The shell's views draw with the built bundle's resources (texts, fonts,
// symbols, licence texts); the test program points the lookup there before
// anything reads it.
#include <cstdlib>

namespace {

const bool bundleResources = [] {
    setenv("MORVANE_RESOURCES", MORVANE_BUNDLE_DIR "/Contents/Resources", 1);
    return true;
}();

}  // namespace
