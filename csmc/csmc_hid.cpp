// The HID temperature services. The service list and its product names are
// process-wide, shared by every caller under one mutex: enumerating services
// costs far more than reading their events, so the list is fetched on the
// first call and refreshed only on every 30th call after it.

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
    list.products.reserve(list.services->size());
    for (const auto service : *list.services) list.products.push_back(iokit::hidProduct(service));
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
    if (!list.services) return 0;

    int32_t filled = 0;
    for (std::size_t i = 0; i < list.services->size() && filled < n; ++i) {
        const auto& product = list.products[i];
        if (accept && !accept(product ? product->c_str() : "", context)) continue;
        const auto celsius = iokit::hidTemperature((*list.services)[i]);
        if (!celsius) continue;
        char* slot = names + static_cast<std::size_t>(filled) * CSMC_HID_NAME_SIZE;
        slot[0] = '\0';
        if (product && product->size() < CSMC_HID_NAME_SIZE) {
            std::memcpy(slot, product->c_str(), product->size() + 1);
        }
        values[filled] = *celsius;
        ++filled;
    }
    return filled;
}
