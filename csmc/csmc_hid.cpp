// The HID temperature services. The service list and its product names are
// process-wide, shared by every caller under one mutex: enumerating services
// costs far more than reading their events, so the list is fetched on the
// first call and refreshed only on every 30th call after it. The product names
// of a fresh list, and the temperatures of one call, are each asked for together.

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "csmc/csmc.h"
#include "platform/iokit/IOKit.h"

namespace {

constexpr std::uint64_t refreshEvery = 30;

struct ServiceList {
    std::mutex mutex;
    std::optional<std::vector<iokit::HIDService>> services;  // none until a fetch succeeds
    std::vector<std::optional<std::string>> products;        // same order; none when not a text
    std::uint64_t calls = 0;
};

ServiceList& serviceList() {
    static ServiceList list;
    return list;
}

void refresh(ServiceList& list) {
    list.services = iokit::hidServices();
    list.products.clear();
    if (!list.services) return;
    list.products = iokit::hidProducts(*list.services);
}

}  // namespace

extern "C" int32_t csmc_hid_temperatures(char* names, double* values, int32_t n) {
    return csmc_hid_temperatures_of(nullptr, nullptr, names, values, n);
}

extern "C" int32_t csmc_hid_temperatures_of(int (*accept)(const char* name, const void* context), const void* context,
                                            char* names, double* values, int32_t n) {
    auto& list = serviceList();
    const std::lock_guard lock(list.mutex);
    if (!list.services || list.calls % refreshEvery == 0) refresh(list);
    ++list.calls;
    if (!list.services || n <= 0) return 0;

    // The accepted services are asked together, as many at a time as slots
    // are left, so that no service is asked for more than the slots take.
    std::vector<std::size_t> accepted;
    for (std::size_t i = 0; i < list.services->size(); ++i) {
        const auto& product = list.products[i];
        if (!accept || accept(product ? product->c_str() : "", context)) accepted.push_back(i);
    }
    int32_t filled = 0;
    std::vector<iokit::HIDService> asked;
    for (std::size_t next = 0; next < accepted.size() && filled < n;) {
        const auto room = static_cast<std::size_t>(n - filled);
        asked.clear();
        for (; next < accepted.size() && asked.size() < room; ++next) asked.push_back((*list.services)[accepted[next]]);
        const auto temperatures = iokit::hidTemperatures(asked);
        for (std::size_t a = 0; a < asked.size(); ++a) {
            const auto& celsius = temperatures[a];
            if (!celsius) continue;
            const auto& product = list.products[accepted[next - asked.size() + a]];
            char* slot = names + static_cast<std::size_t>(filled) * CSMC_HID_NAME_SIZE;
            slot[0] = '\0';
            if (product && product->size() < CSMC_HID_NAME_SIZE) {
                std::memcpy(slot, product->c_str(), product->size() + 1);
            }
            values[filled] = *celsius;
            ++filled;
        }
    }
    return filled;
}
