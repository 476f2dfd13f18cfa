// What the bench tells the trapping library it loads into verovave: the
// emulated machine to run inside the program and where to trace it.
#pragma once

namespace vv::test::bench_env {

constexpr const char* kMachineVariable = "VV_CARD_MACHINE";
constexpr const char* kTraceVariable = "VV_CARD_TRACE";

}  // namespace vv::test::bench_env
