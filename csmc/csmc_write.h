#pragma once
// Writing an SMC key. Compiled into the csmc_write library, which only the
// helper links: the application's binary holds no write primitive.

#include "csmc/csmc.h"

#ifdef __cplusplus
extern "C" {
#endif

// Key info, then the write of length bytes. CSMC_BAD_LENGTH, with nothing
// written, when length exceeds CSMC_VALUE_SIZE or differs from the key's size.
int32_t csmc_write(uint32_t connection, uint32_t key, const uint8_t* bytes, uint32_t length);

// The same write without the key-info step, for callers that already know the
// key's size: CSMC_BAD_LENGTH, with nothing sent, when length exceeds
// CSMC_VALUE_SIZE or differs from size.
int32_t csmc_write_sized(uint32_t connection, uint32_t key, uint32_t size, const uint8_t* bytes, uint32_t length);

#ifdef __cplusplus
}  // extern "C"
#endif
