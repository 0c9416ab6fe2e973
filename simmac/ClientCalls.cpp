/*
 * Lists each process's counts in ascending process-id order, as the std::map keeps them.
 */
#include "simmac/ClientCalls.h"

namespace simmac {

Json ClientCalls::json() const {
    Json list = Json::array();
    for (const auto& [pid, counts] : counts_) list.push_back({{"pid", pid}, {"smc", counts.smc}, {"hid", counts.hid}});
    return list;
}

}  // namespace simmac
