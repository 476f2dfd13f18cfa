// verovave: the program on the real PC under Linux.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "app/verovave.h"
#include "host/signal_end.h"
#include "linux/linux_platform.h"
#include "term/terminal.h"

int main(int argc, char** argv) {
    auto frontend = vv::term::open_terminal();
    vv::lnx::LinuxConfig config;
    config.floppies = vv::lnx::floppy_devices(std::getenv("VEROVAVE_FLOPPY_A"),
                                              std::getenv("VEROVAVE_FLOPPY_B"));
    vv::lnx::LinuxPlatform platform(*frontend, config);
    auto run = std::make_unique<vv::Run>(platform);
    std::vector<const char*> args(argv, argv + argc);
    // The terminal first: a line written on the full screen would vanish.
    const auto give_back_terminal = [&] {
        frontend.reset();
        std::fputs(platform.notes().c_str(), stderr);
    };
    int code;
    try {
        code = static_cast<unsigned char>(
            vv::VEROVAVE_main(*run, static_cast<int16_t>(argc), args.data()));
    } catch (const vv::host::Interrupted& sig) {
        vv::host::end_run(*run, 0);
        give_back_terminal();
        if (!run->scripted())
            std::fprintf(stderr, "verovave: %s: %s\n", strsignal(sig.signal),
                         vv::host::last_flash_note(*run).c_str());
        return vv::host::end_by_signal(sig.signal);
    } catch (const std::exception& e) {
        // The platform's one-line reasons (PlatformError) and whatever else
        // went wrong: the terminal is given back first.
        code = vv::host::end_run(*run, 1);
        give_back_terminal();
        std::fprintf(stderr, "verovave: %s\n", e.what());
        return code;
    }
    give_back_terminal();
    return code;
}
