#pragma once
// The helper protocol on the wire: a call's operation name picks the service's
// operation, its payload is the argument, and the reply goes back as the
// answer (apply: nil for no error code; releaseAll: nil).

#include <memory>

#include "platform/xpc/ServerConnection.h"
#include "vek_helper/HelperService.h"

namespace vek {

namespace ExportedService {

// The connection's call handler, serving the calls with this service.
xpc::ServerConnection::Handler handler(std::shared_ptr<FanHelperProtocol> service);

}  // namespace ExportedService

}  // namespace vek
