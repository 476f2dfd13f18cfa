// VEROVAVE.COM: the program on real-mode DOS.
#include <new>

#include "app/verovave.h"
#include "dos/platform.h"
#include "dos/start.h"

namespace {

// Constructed in place: no static constructors run in a .COM.
alignas(vv::dos::DosPlatform) uint8_t platform_storage[sizeof(vv::dos::DosPlatform)];
alignas(vv::Run) uint8_t run_storage[sizeof(vv::Run)];
vv::Run* the_run = nullptr;

void put_back() { vv::main_end(*the_run, 0); }

}  // namespace

uint8_t dos_main(int16_t argc, const char* const* argv) {
    auto* platform = new (platform_storage) vv::dos::DosPlatform();
    auto* run = new (run_storage) vv::Run(*platform);
    the_run = run;
    vv::dos::abandon_cleanup = put_back;
    return static_cast<uint8_t>(vv::VEROVAVE_main(*run, argc, argv));
}
