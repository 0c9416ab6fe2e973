/*
 * Checks the framing of calls, replies and failures. encode refuses frames that break the rules
 * and gives their bytes otherwise. FrameDecoder accepts bytes split anywhere and hands back whole
 * frames one at a time from next. Malformed or oversized input puts the decoder into a failed
 * state that later bytes don't clear.
 */
#include <gtest/gtest.h>

#include "platform/xpc/Frame.h"

namespace {

using xpc::Bytes;
using xpc::Frame;
using xpc::FrameDecoder;

TEST(Frame, EveryKindSurvivesEncodingEvenFedByteByByte) {
    // Includes a reply with no payload, which must stay distinct from an empty one, and the
    // largest call id; call id 0 is refused below.
    const std::vector<Frame> frames{
        Frame::call(1, "apply:reply:", Bytes{'{', '}'}),
        Frame::call(2, "helloWithReply:", Bytes{}),
        Frame::reply(1, std::nullopt),
        Frame::reply(2, Bytes{}),
        Frame::reply(UINT64_MAX, Bytes{0, 1, 2}),
        Frame::failure(7),
    };
    Bytes stream;
    for (const auto& frame : frames) {
        const auto encoded = xpc::encode(frame);
        ASSERT_TRUE(encoded);
        stream.insert(stream.end(), encoded->begin(), encoded->end());
    }
    FrameDecoder decoder;
    std::vector<Frame> decoded;
    // Feeding one byte at a time makes next see every partial length and body. The inner loop
    // drains whatever whole frames the last byte completed.
    for (const std::uint8_t byte : stream) {
        decoder.append(std::span(&byte, 1));
        Frame frame;
        while (decoder.next(frame) == FrameDecoder::Status::frame) decoded.push_back(frame);
    }
    EXPECT_EQ(decoded, frames);
}

TEST(Frame, WhatBreaksTheRulesIsNeitherWrittenNorRead) {
    // Refused on encode: call id 0, an empty operation, an operation with a blank, one of 65
    // characters, and a payload of maxFrameBody bytes.
    EXPECT_FALSE(xpc::encode(Frame::call(0, "op", {})));
    EXPECT_FALSE(xpc::encode(Frame::call(1, "", {})));
    EXPECT_FALSE(xpc::encode(Frame::call(1, "with blank", {})));
    EXPECT_FALSE(xpc::encode(Frame::call(1, std::string(65, 'a'), {})));
    EXPECT_FALSE(xpc::encode(Frame::call(1, "op", Bytes(xpc::maxFrameBody, 0))));

    struct Case {
        const char* what;
        Bytes bytes;
        FrameDecoder::Status status;
    };
    // Each case is named by the rule its bytes break. For each, the decoder must report malformed
    // or oversized at once rather than wait for more bytes.
    const std::vector<Case> cases{
        {"empty body", {0, 0, 0, 0}, FrameDecoder::Status::malformed},
        {"body too short", {0, 0, 0, 2, 1, 0}, FrameDecoder::Status::malformed},
        {"call id 0", {0, 0, 0, 11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'x'}, FrameDecoder::Status::malformed},
        {"unknown kind", {0, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 1}, FrameDecoder::Status::malformed},
        {"operation length 0", {0, 0, 0, 10, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, FrameDecoder::Status::malformed},
        {"operation past the body", {0, 0, 0, 11, 1, 0, 0, 0, 0, 0, 0, 0, 1, 5, 'x'}, FrameDecoder::Status::malformed},
        {"nil reply with bytes", {0, 0, 0, 11, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 'x'}, FrameDecoder::Status::malformed},
        {"bad presence", {0, 0, 0, 10, 2, 0, 0, 0, 0, 0, 0, 0, 1, 2}, FrameDecoder::Status::malformed},
        {"failure with bytes", {0, 0, 0, 10, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0}, FrameDecoder::Status::malformed},
        // Refused from the length alone, before the body arrives.
        {"oversized", {0, 1, 0, 1}, FrameDecoder::Status::oversized},
    };
    for (const auto& c : cases) {
        FrameDecoder decoder;
        decoder.append(c.bytes);
        Frame frame;
        EXPECT_EQ(decoder.next(frame), c.status) << c.what;
        // A failed stream stays failed, whatever follows.
        decoder.append(*xpc::encode(Frame::failure(1)));
        EXPECT_EQ(decoder.next(frame), c.status) << c.what;
    }
}

}  // namespace
