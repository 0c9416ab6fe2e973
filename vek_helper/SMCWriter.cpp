/*
 * Writes bytes into SMC keys over a connection opened by the constructor and closed by the
 * destructor. writeUInt8 and writeFloat turn their value into bytes for write, which learns each
 * key's size once, keeps it in sizes_, and then writes with that size; every failing SMC call
 * throws SMCError with its status.
 */
#include "vek_helper/SMCWriter.h"

#include <array>
#include <bit>
#include <cstring>

#include "Quellis/smc/FourCC.h"
#include "Quellis/smc/SMCError.h"
#include "csmc/csmc_write.h"

namespace vek {

SMCWriter::SMCWriter() {
    std::uint32_t connection = 0;
    if (const auto status = csmc_open(&connection); status != 0) throw SMCError(status);
    // connection_ is set only after a successful open; a throwing constructor runs no destructor,
    // so nothing is closed twice.
    connection_ = connection;
}

SMCWriter::~SMCWriter() { csmc_close(connection_); }

void SMCWriter::writeUInt8(std::string_view key, std::uint8_t value) { write(key, &value, 1); }

void SMCWriter::writeFloat(std::string_view key, float value) {
    static_assert(std::endian::native == std::endian::little, "the SMC takes floats in little-endian order");
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &value, bytes.size());
    write(key, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

void SMCWriter::write(std::string_view key, const std::uint8_t* bytes, std::uint32_t length) {
    const std::uint32_t code = FourCC(key).raw;
    auto size = sizes_.find(code);
    if (size == sizes_.end()) {
        // A failed look-up keeps nothing: the next write asks again.
        csmc_key_info info;
        if (const auto status = csmc_key_info_for(connection_, code, &info); status != 0) throw SMCError(status);
        size = sizes_.emplace(code, info.size).first;
    }
    if (const auto status = csmc_write_sized(connection_, code, size->second, bytes, length); status != 0) {
        throw SMCError(status);
    }
}

}  // namespace vek
