/*
 * Wraps the C SMC layer. Each method calls the layer on the held connection and turns a
 * non-success status into SMCError through check. The batched read and has instead report failure
 * in their results. Values are decoded by SMCDecoder, which is given the key's type text and
 * exactly the key's size in bytes.
 */
#include "Quellis/smc/SMC.h"

#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "Quellis/smc/SMCDecoder.h"
#include "csmc/csmc.h"

namespace {

void check(std::int32_t status) {
    if (status != CSMC_SUCCESS) throw SMCError(status);
}

using ValueBuffer = std::array<std::uint8_t, CSMC_VALUE_SIZE>;

}  // namespace

SMC::SMC() {
    check(csmc_open(&connection_));
    // open_ is set only after csmc_open succeeds; a failed open raises from the constructor, so
    // nothing is closed later.
    open_ = true;
}

SMC::~SMC() { close(); }

SMC::SMC(SMC&& other) noexcept
    : connection_(std::exchange(other.connection_, 0)), open_(std::exchange(other.open_, false)) {}

SMC& SMC::operator=(SMC&& other) noexcept {
    if (this != &other) {
        // The connection held before the move is closed first; otherwise it would stay open.
        close();
        connection_ = std::exchange(other.connection_, 0);
        open_ = std::exchange(other.open_, false);
    }
    return *this;
}

void SMC::close() noexcept {
    // open_ makes close call csmc_close at most once, however often it is called.
    if (open_) csmc_close(connection_);
    open_ = false;
}

SMCKeyInfo SMC::info(FourCC key) const {
    csmc_key_info info;
    check(csmc_key_info_for(connection_, key.raw, &info));
    return SMCKeyInfo{key, FourCC(info.type), info.size, info.attributes};
}

SMCReading SMC::read(FourCC key) const {
    csmc_key_info info;
    ValueBuffer bytes{};
    check(csmc_read(connection_, key.raw, &info, bytes.data()));
    return SMCReading{key, FourCC(info.type), info.size, info.attributes,
                      std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + info.size)};
}

SMCValue SMC::read(const SMCKeyInfo& info) const {
    // A size the layer could never read fails as the layer itself reports a too large one.
    if (info.size < 0 || info.size > CSMC_VALUE_SIZE) throw SMCError(CSMC_TOO_LARGE);
    ValueBuffer bytes{};
    const auto size = static_cast<std::uint32_t>(info.size);
    check(csmc_read_sized(connection_, info.key.raw, size, bytes.data()));
    return SMCDecoder::decode(info.type.description(), std::span(bytes).first(size));
}

std::vector<std::optional<SMCValue>> SMC::read(std::span<const SMCKeyInfo> infos) const {
    const auto count = infos.size();
    std::vector<std::uint32_t> keys(count), sizes(count);
    for (std::size_t i = 0; i < count; ++i) {
        keys[i] = infos[i].key.raw;
        // A size the layer could never read fails as the layer itself reports a too large one.
        const bool readable = infos[i].size >= 0 && infos[i].size <= CSMC_VALUE_SIZE;
        // The key is still sent, with a size just past the limit, so that its own status reports
        // the failure and every other key keeps its position.
        sizes[i] = readable ? static_cast<std::uint32_t>(infos[i].size) : CSMC_VALUE_SIZE + 1;
    }
    // Each key's bytes land in their own slot of CSMC_VALUE_SIZE bytes, so key i starts at i *
    // CSMC_VALUE_SIZE.
    std::vector<std::uint8_t> bytes(count * CSMC_VALUE_SIZE);
    std::vector<std::int32_t> statuses(count, CSMC_SUCCESS);
    csmc_read_sized_many(connection_, static_cast<std::int32_t>(count), keys.data(), sizes.data(), bytes.data(),
                         statuses.data());
    std::vector<std::optional<SMCValue>> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A key whose status is not success stays empty; every other key is decoded from the first
        // sizes[i] bytes of its slot.
        if (statuses[i] != CSMC_SUCCESS) continue;
        values[i] =
            SMCDecoder::decode(infos[i].type.description(), std::span(bytes).subspan(i * CSMC_VALUE_SIZE, sizes[i]));
    }
    return values;
}

bool SMC::has(std::string_view key) const {
    csmc_key_info info;
    return csmc_key_info_for(connection_, FourCC(key).raw, &info) == CSMC_SUCCESS;
}

std::int64_t SMC::keyCount() const {
    const auto count = read("#KEY").value().number();
    // A count that is no whole number of keys (not finite, negative, beyond any index) is none.
    if (!count || !std::isfinite(*count) || *count < 0) return 0;
    // The cap at 2^32 keeps every index below the count representable as a uint32; a fraction
    // truncates, so 5.7 gives 5.
    return static_cast<std::int64_t>(std::min(*count, double(std::numeric_limits<std::uint32_t>::max()) + 1));
}

FourCC SMC::key(std::uint32_t index) const {
    std::uint32_t key = 0;
    check(csmc_key_at_index(connection_, index, &key));
    return FourCC(key);
}

std::vector<FourCC> SMC::allKeys() const {
    const auto count = keyCount();
    std::vector<FourCC> keys;
    // The reservation is capped at 4096, so a huge reported count does not allocate up front; if
    // key() raises at any index, the keys gathered so far are lost.
    keys.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, 4096)));
    for (std::int64_t index = 0; index < count; ++index) keys.push_back(key(static_cast<std::uint32_t>(index)));
    return keys;
}
