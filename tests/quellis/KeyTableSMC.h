#pragma once
// A table of SMC keys answering the four commands (temporary stand-in).

#include <cstring>
#include <string>
#include <vector>

#include "csmc/csmc.h"
#include "platform/iokit/IOKit.h"

class FakeSMC : public iokit::InProcessSMC {
public:
    struct Key {
        std::string name;
        std::string type;
        std::vector<std::uint8_t> bytes;
        std::uint32_t size;
    };

    void add(std::string name, std::string type, std::vector<std::uint8_t> bytes) {
        const auto size = static_cast<std::uint32_t>(bytes.size());
        keys.push_back({std::move(name), std::move(type), std::move(bytes), size});
    }

    kern_return_t call(const iokit::SMCRecord& input, iokit::SMCRecord& output, bool) override {
        csmc_param in, out{};
        std::memcpy(&in, input.data(), sizeof in);
        out.key = in.key;
        Key* key = find(in.key);
        switch (in.command) {
            case CSMC_CMD_KEY_INFO:
                if (!key) { out.result = 0x84; break; }
                out.data_size = key->size;
                out.data_type = code(key->type);
                break;
            case CSMC_CMD_READ:
                if (!key) { out.result = 0x84; break; }
                std::memcpy(out.bytes, key->bytes.data(), std::min<std::size_t>(in.data_size, std::min<std::size_t>(32, key->bytes.size())));
                break;
            case CSMC_CMD_WRITE:
                if (!key) { out.result = 0x84; break; }
                key->bytes.assign(in.bytes, in.bytes + in.data_size);
                break;
            case CSMC_CMD_KEY_AT_INDEX:
                if (in.index >= keys.size()) { out.result = 0x84; break; }
                out.key = code(keys[in.index].name);
                break;
            default:
                out.result = 0x8A;
        }
        std::memcpy(output.data(), &out, sizeof out);
        return kIOReturnSuccess;
    }

    static std::uint32_t code(const std::string& text) {
        std::uint32_t raw = 0;
        for (std::size_t i = 0; i < 4; ++i) raw = (raw << 8) | static_cast<unsigned char>(i < text.size() ? text[i] : ' ');
        return raw;
    }

    std::vector<Key> keys;

private:
    Key* find(std::uint32_t raw) {
        for (auto& key : keys) if (code(key.name) == raw) return &key;
        return nullptr;
    }
};
