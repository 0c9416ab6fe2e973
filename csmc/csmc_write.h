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

#ifdef __cplusplus
}  // extern "C"
#endif
