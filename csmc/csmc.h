#pragma once
// The flat, C-level access to the System Management Controller and to the HID
// temperature services. Every function returns a status code (0 = success)
// and writes its outputs only on success; none allocates, keeps state or logs
// (the HID function keeps the one process-wide list it documents).
//
// Writing a key lives apart, in csmc_write.h, and only the helper links it.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Status codes beyond those of the SMC's result byte (0x10000 + result) and
// the I/O Kit return codes, which pass unchanged.
#define CSMC_SUCCESS 0
#define CSMC_NO_SERVICE ((int32_t)0xE00002F0)  // no "AppleSMC" service (open only)
#define CSMC_RESULT_BASE 0x10000               // + the SMC's result byte
#define CSMC_KEY_NOT_FOUND 0x10084             // the SMC knows no such key
#define CSMC_TOO_LARGE 0x100FF                 // read: size above CSMC_VALUE_SIZE
#define CSMC_BAD_LENGTH 0x100FE                // write: length too large or not the key's size

#define CSMC_VALUE_SIZE 32     // the largest value read or written
#define CSMC_HID_NAME_SIZE 64  // one name slot of csmc_hid_temperatures

// Command codes of the parameter record.
#define CSMC_CMD_READ 5
#define CSMC_CMD_WRITE 6
#define CSMC_CMD_KEY_AT_INDEX 8
#define CSMC_CMD_KEY_INFO 9

// The SMC parameter record, 80 bytes, input and output of the one platform
// call. Multi-byte fields are in native order; four-character codes hold the
// first character in the most significant byte.
typedef struct csmc_param {
    uint32_t key;             // 0: the key (output of key-at-index)
    uint8_t version[8];       // 4: zero on input, not read
    uint8_t limit_data[16];   // 12: zero on input, not read
    uint32_t data_size;       // 28: output of key info, input of read and write
    uint32_t data_type;       // 32: output of key info
    uint8_t data_attributes;  // 36: output of key info
    uint8_t padding1[3];      // 37
    uint8_t result;           // 40: the SMC's result byte, 0 = success
    uint8_t status;           // 41: not used
    uint8_t command;          // 42: CSMC_CMD_*
    uint8_t padding2;         // 43
    uint32_t index;           // 44: input of key-at-index
    uint8_t bytes[32];        // 48: value, input of write, output of read
} csmc_param;

// What key info tells of a key.
typedef struct csmc_key_info {
    uint32_t key;
    uint32_t size;
    uint32_t type;
    uint8_t attributes;
} csmc_key_info;

// Opens a connection to the "AppleSMC" service; CSMC_NO_SERVICE when there is
// none. *connection is set only on success.
int32_t csmc_open(uint32_t* connection);
int32_t csmc_close(uint32_t connection);

int32_t csmc_key_info_for(uint32_t connection, uint32_t key, csmc_key_info* info);
int32_t csmc_key_at_index(uint32_t connection, uint32_t index, uint32_t* key);
// Key info, then the read. On success bytes is cleared and holds the value's
// first info->size bytes; on failure it is untouched.
int32_t csmc_read(uint32_t connection, uint32_t key, csmc_key_info* info, uint8_t bytes[CSMC_VALUE_SIZE]);
// The read alone, for a caller that knows the key's size.
int32_t csmc_read_sized(uint32_t connection, uint32_t key, uint32_t size, uint8_t bytes[CSMC_VALUE_SIZE]);
// count such reads, of keys[i] with sizes[i], issued together: statuses[i] is
// what csmc_read_sized would return for that key, and the CSMC_VALUE_SIZE
// bytes at values + i * CSMC_VALUE_SIZE are written as its buffer would be
// (cleared and filled on success, untouched on failure). The calls are the
// same one method call per key; they are only handed to the platform at once.
void csmc_read_sized_many(uint32_t connection, int32_t count, const uint32_t* keys, const uint32_t* sizes,
                          uint8_t* values, int32_t* statuses);

// Fills up to n name slots (CSMC_HID_NAME_SIZE bytes each, zero-terminated
// UTF-8, empty when the name does not fit or is not a text) and n temperatures
// in °C from the HID temperature services; returns how many were filled.
// Safe to call from any thread.
int32_t csmc_hid_temperatures(char* names, double* values, int32_t n);
// The same for the services whose product name accept takes (returns non-zero;
// a service without a text name is offered as ""): only those are asked for
// their temperature, the others use no slot and cost no call.
int32_t csmc_hid_temperatures_of(int (*accept)(const char* name, const void* context), const void* context, char* names,
                                 double* values, int32_t n);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(csmc_param) == 80);
static_assert(offsetof(csmc_param, key) == 0);
static_assert(offsetof(csmc_param, version) == 4);
static_assert(offsetof(csmc_param, limit_data) == 12);
static_assert(offsetof(csmc_param, data_size) == 28);
static_assert(offsetof(csmc_param, data_type) == 32);
static_assert(offsetof(csmc_param, data_attributes) == 36);
static_assert(offsetof(csmc_param, result) == 40);
static_assert(offsetof(csmc_param, status) == 41);
static_assert(offsetof(csmc_param, command) == 42);
static_assert(offsetof(csmc_param, index) == 44);
static_assert(offsetof(csmc_param, bytes) == 48);
#endif
