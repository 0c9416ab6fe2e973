#pragma once
// Where the simulated machine (simmac) serves its devices, and the wire format
// of its SMC and HID sockets. Both ends use this header: platform_iokit as the
// client, simmac as the server.
//
// Sockets (Unix-domain, stream) in "$SIMMAC_ROOT/var/run/simmac/":
//   smc.sock     the SMC user client
//   hid.sock     the HID temperature services
//   events.sock  power, system sleep, workspace and control (see platform/events/EventStream.h)
//   machine.json the machine's identity while it runs
//
// All multi-byte numbers are little-endian.
//
// SMC (smc.sock): one connection is one open user client. The server learns
// the caller's user id from the kernel (SO_PEERCRED) when it accepts.
//   request  80 bytes: the SMC parameter record, unchanged
//   reply    84 bytes: 4-byte kern_return_t, then the 80-byte output record
//   A return other than success comes with an all-zero record. A write
//   (command 6) from a caller other than root returns kIOReturnNotPrivileged.
//   A call on a connection the machine dropped (it stopped) connects again
//   first, as the user client is opened again; while nothing listens it fails
//   with kIOReturnNoDevice, as does a reply that takes longer than 10 s.
//
// HID (hid.sock): requests are 9 bytes, an operation byte and an 8-byte
// service handle (zero for the list).
//   'L' list         reply: u32 count, then count u64 handles
//   'P' product      reply: u8 kind (0 none, 1 text), u32 length, length bytes of UTF-8
//   'T' temperature  reply: u8 present (0 no current event, 1 event), f64 celsius
// A handle the machine does not know has no product and no event.
//
// On both sockets a client may send several requests before it reads: the
// machine answers them one by one in the order they came, and writes the
// answers to the requests it found waiting together, so that a client that
// sent a batch at once wakes once for all of it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace iokit::wire {

// The machine's root folder: $SIMMAC_ROOT, or /var/lib/simmac when unset or
// empty. Every part of the system that looks for the machine asks here.
std::filesystem::path machineRoot();
// "<root>/var/run/simmac".
std::filesystem::path socketFolder(const std::filesystem::path& root);
// "<root>/var/run/simmac/machine.json": the machine's identity while it runs.
std::filesystem::path machineFilePath(const std::filesystem::path& root);

inline constexpr std::string_view smcSocket = "smc.sock";
inline constexpr std::string_view hidSocket = "hid.sock";
inline constexpr std::string_view eventsSocket = "events.sock";
inline constexpr std::string_view machineFile = "machine.json";

inline constexpr std::size_t smcRecordSize = 80;
inline constexpr std::size_t smcReplySize = 4 + smcRecordSize;

inline constexpr std::size_t hidRequestSize = 9;
inline constexpr std::uint8_t hidList = 'L';
inline constexpr std::uint8_t hidProduct = 'P';
inline constexpr std::uint8_t hidTemperature = 'T';
// Bounds a client accepts, so that a confused server cannot make it allocate without end.
inline constexpr std::uint32_t hidMaxServices = 4096;
inline constexpr std::uint32_t hidMaxProductBytes = 1024;

inline void putU32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void putU64(std::uint8_t* out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline std::uint32_t getU32(const std::uint8_t* in) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}
inline std::uint64_t getU64(const std::uint8_t* in) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}

}  // namespace iokit::wire
