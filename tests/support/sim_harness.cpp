#include "support/sim_harness.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "host/cp437.h"
#include "support/files.h"
#include "support/text.h"

#ifndef VV_SIM_BINARY
#error "VV_SIM_BINARY must name the verovave-sim executable"
#endif

namespace vv::test {

void SimFixture::SetUp() {
    temp_ = std::make_unique<TempDir>("vv-e2e");
    dir = temp_->path();
}

void SimFixture::TearDown() { temp_.reset(); }

void SimFixture::write_file(const std::string& relative, const std::vector<uint8_t>& bytes) {
    write_bytes(dir / relative, bytes);
}

std::vector<uint8_t> SimFixture::read_file(const std::string& relative) const {
    return read_bytes(dir / relative);
}

std::vector<uint8_t> SimFixture::read_dos_file(const std::string& relative) const {
    const auto upper = [](std::string name) {
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    };
    std::filesystem::path path = dir;
    for (const auto& part : std::filesystem::path(relative)) {
        std::filesystem::path next = path / part;
        if (!std::filesystem::exists(next) && std::filesystem::is_directory(path))
            for (const auto& e : std::filesystem::directory_iterator(path))
                if (upper(e.path().filename().string()) == upper(part.string())) next = e.path();
        path = next;
    }
    return read_bytes(path);
}

bool SimFixture::exists(const std::string& relative) const {
    return std::filesystem::exists(dir / relative);
}

void SimFixture::write_machine(const MachineFile& machine, const std::string& name) {
    machine.write(dir / name);
}

void SimFixture::write_machine(const std::string& json, const std::string& name) {
    std::ofstream(dir / name) << json;
}

SimResult SimFixture::run(const std::vector<std::string>& args, const SimOptions& o) {
    std::string cmd = "cd " + shell_quote(dir.string()) + " && ";
    if (o.default_machine)
        cmd += "XDG_STATE_HOME=" + shell_quote((dir / "state").string()) + " " + shell_quote(VV_SIM_BINARY);
    else
        cmd += shell_quote(VV_SIM_BINARY) + " --machine " + shell_quote(o.machine);
    if (!o.no_keys) cmd += " --keys " + shell_quote(o.keys);
    cmd += " --screen screen.out";
    if (o.trace) cmd += " --trace trace.out";
    if (!o.trace_to.empty()) cmd += " --trace " + shell_quote(o.trace_to.string());
    if (o.screen_log) cmd += " --screen-log screenlog.out";
    if (o.stats) cmd += " --stats";
    if (!o.dos.empty()) cmd += " --dos " + shell_quote(o.dos);
    cmd += " --";
    for (const std::string& a : args) {
        cmd += ' ';
        cmd += shell_quote(a);
    }
    cmd += " >stdout.out 2>stderr.out </dev/null";
    const int status = std::system(cmd.c_str());
    SimResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_text(dir / "stdout.out");
    r.err = read_text(dir / "stderr.out");
    const auto screen = lines_of(read_text(dir / "screen.out"));
    if (screen.size() >= 52) {
        r.screen_header = screen[0];
        r.screen.assign(screen.begin() + 1, screen.begin() + 26);
        r.attrs.assign(screen.begin() + 27, screen.begin() + 52);
    }
    if (o.trace) r.trace = lines_of(read_text(dir / "trace.out"));
    if (o.screen_log) r.screen_log = read_text(dir / "screenlog.out");
    for (const char* f : {"stdout.out", "stderr.out", "screen.out", "trace.out", "screenlog.out"})
        std::filesystem::remove(dir / f);
    return r;
}

std::vector<uint32_t> out32_values(const std::vector<std::string>& trace) {
    std::vector<uint32_t> values;
    for (const std::string& line : trace)
        if (line.compare(0, 6, "out32 ") == 0)
            values.push_back(static_cast<uint32_t>(std::stoul(line.substr(11), nullptr, 16)));
    return values;
}

std::string glyph(uint8_t cp437) {
    std::string s;
    host::append_utf8(s, host::cp437_to_unicode(cp437));
    return s;
}

std::string cells(const SimResult& r, int row, int from, int to) {
    if (static_cast<size_t>(row) > r.screen.size()) return "";
    const auto c = utf8_characters(r.screen[static_cast<size_t>(row - 1)]);
    std::string out;
    for (int k = from; k <= to && k <= static_cast<int>(c.size()); ++k)
        out += c[static_cast<size_t>(k - 1)];
    return out;
}

int attr_at(const SimResult& r, int row, int col) {
    return std::stoi(r.attrs.at(static_cast<size_t>(row - 1)).substr(static_cast<size_t>(col - 1) * 2, 2),
                     nullptr, 16);
}

}  // namespace vv::test
