/*
 * Serves SMC calls from the public keys vector. Each request record is copied into a csmc_param,
 * the key is looked up by its four-character code, and the command decides which reply fields are
 * filled. Tests fill the table with add and the flt, ui8 and ui32 byte helpers, and may also edit
 * keys directly. The one return is kIOReturnSuccess, so failures travel only in the reply's result
 * field.
 */
#pragma once
// An SMC that is nothing but a table of keys, types and value bytes, for the
// values the simulated machine never produces (a negative fan speed, a NaN,
// a fan without a mode key). Answers the four commands as the SMC does.

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "csmc/csmc.h"
#include "platform/iokit/IOKit.h"

class KeyTableSMC : public iokit::InProcessSMC {
public:
    struct Key {
        std::string name;
        std::string type;
        std::vector<std::uint8_t> bytes;
        // size is fixed when the key is added. A later write replaces bytes but not size, so
        // KEY_INFO keeps reporting the original length.
        std::uint32_t size;
    };

    void add(std::string name, std::string type, std::vector<std::uint8_t> bytes) {
        const auto size = static_cast<std::uint32_t>(bytes.size());
        keys.push_back({std::move(name), std::move(type), std::move(bytes), size});
    }

    void remove(const std::string& name) {
        // Removes every entry with that name, so a name added twice goes away entirely.
        std::erase_if(keys, [&](const Key& key) { return key.name == name; });
    }

    // Value bytes of the types the readers meet.
    static std::vector<std::uint8_t> flt(float value) {
        // flt stores the float's bits low byte first, while ui32 stores high byte first:
        // ui32(0x01020304) yields 01 02 03 04.
        const auto bits = std::bit_cast<std::uint32_t>(value);
        return {std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16), std::uint8_t(bits >> 24)};
    }
    static std::vector<std::uint8_t> ui8(std::uint8_t value) { return {value}; }
    static std::vector<std::uint8_t> ui32(std::uint32_t value) {
        return {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
    }

    kern_return_t call(const iokit::SMCRecord& input, iokit::SMCRecord& output, bool) override {
        csmc_param in, out{};
        // Only the first sizeof(csmc_param) bytes of each record are read and written. out starts
        // zeroed, so result and every field a command leaves alone are zero.
        std::memcpy(&in, input.data(), sizeof in);
        out.key = in.key;
        Key* key = find(in.key);
        switch (in.command) {
            case CSMC_CMD_KEY_INFO:
                if (!key) {
                    out.result = 0x84;
                    break;
                }
                out.data_size = key->size;
                out.data_type = code(key->type);
                break;
            case CSMC_CMD_READ:
                if (!key) {
                    out.result = 0x84;
                    break;
                }
                // Copies no more than the caller asked for, the value holds, or 32 bytes. With
                // data_size 2 and a 4-byte key, only the first two bytes arrive.
                std::memcpy(out.bytes, key->bytes.data(),
                            std::min<std::size_t>(in.data_size, std::min<std::size_t>(32, key->bytes.size())));
                break;
            case CSMC_CMD_WRITE:
                if (!key) {
                    out.result = 0x84;
                    break;
                }
                key->bytes.assign(in.bytes, in.bytes + in.data_size);
                break;
            case CSMC_CMD_KEY_AT_INDEX:
                // The index counts entries in vector order, which is insertion order with removed
                // entries closed up.
                if (in.index >= keys.size()) {
                    out.result = 0x84;
                    break;
                }
                out.key = code(keys[in.index].name);
                break;
            default: out.result = 0x8A;
        }
        std::memcpy(output.data(), &out, sizeof out);
        return kIOReturnSuccess;
    }

    // Packs the first four characters big-endian and pads a shorter name with spaces. So "ab"
    // gives the code of "ab  ", and anything past four characters is ignored.
    static std::uint32_t code(const std::string& text) {
        std::uint32_t raw = 0;
        for (std::size_t i = 0; i < 4; ++i)
            raw = (raw << 8) | static_cast<unsigned char>(i < text.size() ? text[i] : ' ');
        return raw;
    }

    std::vector<Key> keys;

private:
    // A linear search returns the first entry whose code matches. Names that agree in their first
    // four characters cannot be told apart here.
    Key* find(std::uint32_t raw) {
        for (auto& key : keys)
            if (code(key.name) == raw) return &key;
        return nullptr;
    }
};
