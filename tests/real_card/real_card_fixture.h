// A machine folder, with drive A:'s folder, for a test that runs the real
// program against the emulated card; skipped where the bench cannot run.
// A fixture deriving from it returns from its own SetUp when IsSkipped().
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "real_card/card_bench.h"
#include "support/sim_harness.h"

namespace vv::test {

class RealCardFixture : public SimFixture {
protected:
    void SetUp() override {
        const std::string why = real_program_unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        SimFixture::SetUp();
        std::filesystem::create_directory(dir / "floppy-a");
    }
};

}  // namespace vv::test
