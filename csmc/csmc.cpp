/*
 * Talks to the AppleSMC user client through IOKit: csmc_open finds and opens the service, and
 * every request is one csmc_param sent to struct method 2, which fills an output csmc_param. The
 * call and status helpers turn the platform result and the controller's own result field into one
 * status code. Single reads look up a key's size first, then read that many bytes. Batch reads
 * group up to 32 records per platform call, and each status and value goes back to the caller's
 * slot for that read.
 */
#include "csmc/csmc.h"

#include <cstring>

#include "csmc/csmc_call.h"
#include "platform/iokit/IOKit.h"

namespace csmc {

namespace {
constexpr std::uint32_t structMethodSelector = 2;
constexpr std::uint32_t userClientType = 0;
// How many reads of csmc_read_sized_many go to the platform at once; their
// records live on the stack.
constexpr int32_t readsAtOnce = 32;
}  // namespace

int32_t call(uint32_t connection, const csmc_param& input, csmc_param& output) {
    // Zeroed first so any field the platform does not fill reads as zero.
    output = csmc_param{};
    std::size_t outputSize = sizeof output;
    const kern_return_t result =
        IOConnectCallStructMethod(connection, structMethodSelector, &input, sizeof input, &output, &outputSize);
    return status(result, output);
}

int32_t status(int32_t platformResult, const csmc_param& output) {
    // A platform failure takes precedence; the controller's result field is consulted only after a
    // successful call.
    if (platformResult != kIOReturnSuccess) return platformResult;
    // A controller result r becomes CSMC_RESULT_BASE + r, so controller codes stay apart from
    // platform codes.
    if (output.result != 0) return CSMC_RESULT_BASE + output.result;
    return CSMC_SUCCESS;
}

csmc_param request(uint8_t command, uint32_t key) {
    csmc_param input{};
    input.key = key;
    input.command = command;
    return input;
}

}  // namespace csmc

extern "C" {

int32_t csmc_open(uint32_t* connection) {
    const io_service_t service = IOServiceGetMatchingService(kIOMainPortDefault, "AppleSMC");
    if (service == 0) return CSMC_NO_SERVICE;
    io_connect_t opened = 0;
    const kern_return_t result = IOServiceOpen(service, mach_task_self(), csmc::userClientType, &opened);
    // The matched service is released whether or not the open succeeds; the caller's connection is
    // written only on success.
    IOObjectRelease(service);
    if (result == kIOReturnSuccess) *connection = opened;
    return result;
}

int32_t csmc_close(uint32_t connection) { return IOServiceClose(connection); }

int32_t csmc_key_info_for(uint32_t connection, uint32_t key, csmc_key_info* info) {
    const csmc_param input = csmc::request(CSMC_CMD_KEY_INFO, key);
    csmc_param output;
    const int32_t status = csmc::call(connection, input, output);
    if (status != CSMC_SUCCESS) return status;
    *info = csmc_key_info{key, output.data_size, output.data_type, output.data_attributes};
    return CSMC_SUCCESS;
}

int32_t csmc_key_at_index(uint32_t connection, uint32_t index, uint32_t* key) {
    // The key field stays zero; this request selects by index alone.
    csmc_param input = csmc::request(CSMC_CMD_KEY_AT_INDEX, 0);
    input.index = index;
    csmc_param output;
    const int32_t status = csmc::call(connection, input, output);
    if (status == CSMC_SUCCESS) *key = output.key;
    return status;
}

int32_t csmc_read(uint32_t connection, uint32_t key, csmc_key_info* info, uint8_t bytes[CSMC_VALUE_SIZE]) {
    csmc_key_info found;
    // info is left untouched unless the key lookup succeeds; the size it reports drives the read.
    const int32_t status = csmc_key_info_for(connection, key, &found);
    if (status != CSMC_SUCCESS) return status;
    *info = found;
    return csmc_read_sized(connection, key, found.size, bytes);
}

int32_t csmc_read_sized(uint32_t connection, uint32_t key, uint32_t size, uint8_t bytes[CSMC_VALUE_SIZE]) {
    if (size > CSMC_VALUE_SIZE) return CSMC_TOO_LARGE;
    csmc_param input = csmc::request(CSMC_CMD_READ, key);
    input.data_size = size;
    csmc_param output;
    const int32_t status = csmc::call(connection, input, output);
    if (status != CSMC_SUCCESS) return status;
    // Bytes past size are zeroed, so bytes must hold CSMC_VALUE_SIZE bytes.
    std::memset(bytes, 0, CSMC_VALUE_SIZE);
    std::memcpy(bytes, output.bytes, size);
    return CSMC_SUCCESS;
}

// values must hold count * CSMC_VALUE_SIZE bytes and statuses count entries; the value slot of a
// failed read is left as it was.
void csmc_read_sized_many(uint32_t connection, int32_t count, const uint32_t* keys, const uint32_t* sizes,
                          uint8_t* values, int32_t* statuses) {
    using csmc::readsAtOnce;
    csmc_param inputs[readsAtOnce];
    csmc_param outputs[readsAtOnce];
    kern_return_t results[readsAtOnce];
    int32_t asked[readsAtOnce];  // which of the count reads each record is
    for (int32_t first = 0; first < count;) {
        // A size the layer never reads fails at once and takes no record.
        int32_t records = 0;
        // first advances here, not in the outer loop, so each pass consumes reads until 32 records
        // are taken.
        for (; first < count && records < readsAtOnce; ++first) {
            if (sizes[first] > CSMC_VALUE_SIZE) {
                statuses[first] = CSMC_TOO_LARGE;
                continue;
            }
            inputs[records] = csmc::request(CSMC_CMD_READ, keys[first]);
            inputs[records].data_size = sizes[first];
            outputs[records] = csmc_param{};
            asked[records++] = first;
        }
        // A pass of only oversized reads sends nothing, yet first has moved on, so the loop still
        // ends.
        if (records == 0) continue;
        iokit::callStructMethods(connection, csmc::structMethodSelector, static_cast<std::size_t>(records), inputs,
                                 sizeof(csmc_param), outputs, results);
        for (int32_t r = 0; r < records; ++r) {
            const int32_t read = asked[r];
            // asked maps records back to reads: if read 1 is too large, record 1 is read 2, and
            // its status goes to statuses[2].
            statuses[read] = csmc::status(results[r], outputs[r]);
            if (statuses[read] != CSMC_SUCCESS) continue;
            uint8_t* bytes = values + static_cast<std::size_t>(read) * CSMC_VALUE_SIZE;
            std::memset(bytes, 0, CSMC_VALUE_SIZE);
            std::memcpy(bytes, outputs[r].bytes, sizes[read]);
        }
    }
}

}  // extern "C"
