#pragma once
// The one platform call under every csmc command. Private to the csmc layer
// (the read and write sources share it); nothing above csmc includes this.

#include "csmc/csmc.h"

namespace csmc {

// Method selector 2 on the connection with the 80-byte record in and out. A
// non-zero I/O Kit return passes unchanged; else a non-zero result byte r of
// the output gives CSMC_RESULT_BASE + r; else 0.
int32_t call(uint32_t connection, const csmc_param& input, csmc_param& output);

// The status of one call from the platform's return and the output record.
int32_t status(int32_t platformResult, const csmc_param& output);

// A zeroed input record for one command on one key.
csmc_param request(uint8_t command, uint32_t key);

}  // namespace csmc
