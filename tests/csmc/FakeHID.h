#pragma once
// HID temperature services from a list, counting how often the list is asked for.

#include <optional>
#include <string>
#include <vector>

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
        const auto* found = find(service);
        return found ? found->celsius : std::nullopt;
    }

    std::vector<Service> list;
    int listCalls = 0;
    iokit::HIDService firstHandle = 100;

private:
    const Service* find(iokit::HIDService service) const {
        if (service < firstHandle || service - firstHandle >= list.size()) return nullptr;
        return &list[service - firstHandle];
    }
};
