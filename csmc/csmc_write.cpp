/*
 * Writes one SMC key. csmc_write first asks key info for the key's size, then csmc_write_sized
 * checks the length against that size and sends a single write record through csmc::call, whose
 * status it returns unchanged.
 */
#include "csmc/csmc_write.h"

#include <cstring>

#include "csmc/csmc_call.h"

extern "C" int32_t csmc_write(uint32_t connection, uint32_t key, const uint8_t* bytes, uint32_t length) {
    csmc_key_info info;
    const int32_t status = csmc_key_info_for(connection, key, &info);
    if (status != CSMC_SUCCESS) return status;
    return csmc_write_sized(connection, key, info.size, bytes, length);
}

extern "C" int32_t csmc_write_sized(uint32_t connection, uint32_t key, uint32_t size, const uint8_t* bytes,
                                    uint32_t length) {
    // A zero length passes only for a key of size zero, and then no bytes are copied.
    if (length > CSMC_VALUE_SIZE || length != size) return CSMC_BAD_LENGTH;
    csmc_param input = csmc::request(CSMC_CMD_WRITE, key);
    input.data_size = length;
    if (length > 0) std::memcpy(input.bytes, bytes, length);
    csmc_param output;
    return csmc::call(connection, input, output);
}
