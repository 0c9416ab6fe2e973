#pragma once
// HID temperature services from a list, counting how often the list is asked for.

#include <optional>
#include <string>
#include <vector>

#include "csmc/csmc.h"
#include "platform/iokit/IOKit.h"

class FakeHID : public iokit::InProcessHID {
public:
    struct Service {
        std::optional<std::string> product;
        std::optional<double> celsius;  // none: the service has no current event
    };

    std::vector<iokit::HIDService> services() override {
        ++listCalls;
        std::vector<iokit::HIDService> handles;
        for (std::size_t i = 0; i < list.size(); ++i) handles.push_back(firstHandle + i);
        return handles;
    }
    std::optional<std::string> product(iokit::HIDService service) override {
        const auto* found = find(service);
        return found ? found->product : std::nullopt;
    }
    std::optional<double> temperature(iokit::HIDService service) override {
        asked.push_back(service);
        const auto* found = find(service);
        return found ? found->celsius : std::nullopt;
    }

    std::vector<Service> list;
    int listCalls = 0;
    std::vector<iokit::HIDService> asked;  // every service asked for its temperature, in order
    iokit::HIDService firstHandle = 100;

private:
    const Service* find(iokit::HIDService service) const {
        if (service < firstHandle || service - firstHandle >= list.size()) return nullptr;
        return &list[service - firstHandle];
    }
};

// The HID service list is process-wide and refreshed only on every 30th call:
// calls until this machine's list has been fetched, so that a test does not
// depend on what the calls before it left. False when it never was.
inline bool fetchListOf(FakeHID& hid) {
    const int before = hid.listCalls;
    for (int call = 0; call < 31 && hid.listCalls == before; ++call) csmc_hid_temperatures(nullptr, nullptr, 0);
    return hid.listCalls > before;
}
