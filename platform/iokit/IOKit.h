#pragma once
// Stand-in for the I/O Kit calls that the SMC and HID temperature layers make.
// The services are those of the simulated machine (simmac): its SMC user client
// and its HID temperature services, reached over the machine's sockets under
// SIMMAC_ROOT, or an in-process machine that a test installs.
//
// Only the operations the callers rely on exist here; names and codes follow
// the target platform's so that the code above reads as it would there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using kern_return_t = std::int32_t;
using io_object_t = std::uint32_t;
using io_service_t = io_object_t;
using io_connect_t = io_object_t;
using mach_port_t = std::uint32_t;

inline constexpr kern_return_t kIOReturnSuccess = 0;
inline constexpr kern_return_t kIOReturnError = static_cast<kern_return_t>(0xE00002BC);
inline constexpr kern_return_t kIOReturnBadArgument = static_cast<kern_return_t>(0xE00002C2);
inline constexpr kern_return_t kIOReturnNotPrivileged = static_cast<kern_return_t>(0xE00002C1);
inline constexpr kern_return_t kIOReturnNotOpen = static_cast<kern_return_t>(0xE00002CD);
inline constexpr kern_return_t kIOReturnNoDevice = static_cast<kern_return_t>(0xE00002C0);
// What the SMC layer reports when no "AppleSMC" service exists.
inline constexpr kern_return_t kIOReturnNoService = static_cast<kern_return_t>(0xE00002F0);
inline constexpr mach_port_t kIOMainPortDefault = 0;

// The first service of the class, or 0 when there is none.
io_service_t IOServiceGetMatchingService(mach_port_t mainPort, const char* className);
kern_return_t IOServiceOpen(io_service_t service, mach_port_t owningTask, std::uint32_t type, io_connect_t* connect);
kern_return_t IOObjectRelease(io_object_t object);
kern_return_t IOServiceClose(io_connect_t connect);
mach_port_t mach_task_self();

// The structure method of a user client: inputSize bytes in, *outputSize bytes out.
kern_return_t IOConnectCallStructMethod(io_connect_t connect, std::uint32_t selector, const void* input,
                                        std::size_t inputSize, void* output, std::size_t* outputSize);

namespace iokit {

// Several structure-method calls on one connection, made in order: the same
// calls as count single ones, with results[i] and output record i those of
// input record i (each record inputSize bytes, outputs filled only where the
// result is success). The simulated machine gets them all in one write and
// sends the answers back together, so that the caller waits once for the lot.
// A connection that breaks fails the call it broke on and every one after it.
void callStructMethods(io_connect_t connect, std::uint32_t selector, std::size_t count, const void* inputs,
                       std::size_t inputSize, void* outputs, kern_return_t* results);

using SMCRecord = std::array<std::uint8_t, 80>;

// The SMC of a machine that lives in this process, for tests.
class InProcessSMC {
public:
    virtual ~InProcessSMC() = default;
    // Answers one structure-method call. callerIsRoot tells whether a write may pass.
    virtual kern_return_t call(const SMCRecord& input, SMCRecord& output, bool callerIsRoot) = 0;
};

// The HID event system's temperature services (usage page 0xFF00, usage 5).
// A service is named by a handle that stays valid while the machine keeps it.
using HIDService = std::uint64_t;

// The HID temperature services of a machine that lives in this process, for tests.
class InProcessHID {
public:
    virtual ~InProcessHID() = default;
    virtual std::vector<HIDService> services() = 0;
    virtual std::optional<std::string> product(HIDService service) = 0;
    virtual std::optional<double> temperature(HIDService service) = 0;
};

// Installs (or, with nullptr, removes) an in-process machine; while one is
// installed, every call goes to it instead of the simulated machine's sockets
// ("AppleSMC" matches only when smc is given; the HID calls give none without hid).
// callerIsRoot is what the machine is told about this process's calls, so that
// a test can play an unprivileged caller. The machine is not owned: remove it
// before destroying it, and not while another thread calls into it.
void useInProcess(InProcessSMC* smc, InProcessHID* hid, bool callerIsRoot = true);

// The event system client's calls. hidServices gives none when no event system
// client can be made; hidProduct gives none when the service has no text
// "Product"; hidTemperature gives none when the service has no current event.
std::optional<std::vector<HIDService>> hidServices();
std::optional<std::string> hidProduct(HIDService service);
std::optional<double> hidTemperature(HIDService service);
// The same for several services at once, one entry per service in their order:
// the requests go out together and the machine answers them together.
std::vector<std::optional<std::string>> hidProducts(const std::vector<HIDService>& services);
std::vector<std::optional<double>> hidTemperatures(const std::vector<HIDService>& services);

}  // namespace iokit
