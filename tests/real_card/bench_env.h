// What the bench tells the trapping library it loads into verovave: the
// emulated machine to run inside the program and where to trace it.
#pragma once

namespace vv::test::bench_env {

constexpr const char* kMachineVariable = "VV_CARD_MACHINE";
constexpr const char* kTraceVariable = "VV_CARD_TRACE";
// Set: every card starts with I/O and memory decoding off, as a firmware
// leaves a card it gives no driver, so that the program turns it on.
constexpr const char* kDecodingOffVariable = "VV_CARD_DECODING_OFF";

}  // namespace vv::test::bench_env
