#pragma once
// A private desktop for one test: an Xvfb display and the trayer tray host on
// it, and xdotool to find windows, click and type there. Both stop with the object.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/helper/Process.h"

namespace e2e {

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class Desktop {
public:
    Desktop();
    ~Desktop();

    // ":N"
    const std::string& display() const { return display_; }
    // xdotool with the arguments on this display.
    Result xdotool(const std::vector<std::string>& arguments);
    // The windows xdotool search finds for the arguments (ids, in its order).
    std::vector<std::string> search(const std::vector<std::string>& arguments);
    std::optional<WindowGeometry> geometry(const std::string& window);
    void click(int x, int y);
    // Key names as xdotool knows them ("Tab", "space", "shift+Tab").
    void keys(const std::vector<std::string>& names);

private:
    std::string display_;
    std::unique_ptr<Process> xvfb_;
    std::unique_ptr<Process> trayer_;
};

}  // namespace e2e
