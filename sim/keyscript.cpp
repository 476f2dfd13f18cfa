#include "sim/keyscript.h"

#include <cstdlib>

#include "host/us_keyboard.h"

namespace vv::sim {
namespace {

struct Named {
    const char* name;
    uint16_t word;
};

constexpr Named kNamedKeys[] = {
    {"Enter", 0x1C0D}, {"Esc", 0x011B},   {"Bksp", 0x0E08},  {"Tab", 0x0F09},
    {"Up", 0x4800},    {"Down", 0x5000},  {"Left", 0x4B00},  {"Right", 0x4D00},
    {"Home", 0x4700},  {"End", 0x4F00},   {"Ins", 0x5200},   {"Del", 0x5300},
    {"PgUp", 0x4900},  {"PgDn", 0x5100},  {"F1", 0x3B00},    {"F2", 0x3C00},
    {"F3", 0x3D00},    {"F4", 0x3E00},    {"F5", 0x3F00},    {"F6", 0x4000},
    {"F7", 0x4100},    {"F8", 0x4200},    {"F9", 0x4300},    {"F10", 0x4400},
    {"Ctrl-H", 0x2308}, {"lt", 0x333C},
};

// A diskette's name is a folder beside the drive's: one plain name.
bool diskette_name_ok(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x21 || u == 0x7F || c == '/' || c == '\\' || c == '<' || c == '>' || c == ':')
            return false;
    }
    return true;
}

}  // namespace

uint16_t key_word_for_char(char c) { return host::us_key_word(c); }

std::optional<DiskEvent> parse_disk_event(const std::string& text, std::string* error) {
    error->clear();
    if (text.size() < 8 || text.compare(0, 5, "disk ") != 0 || (text[5] != 'A' && text[5] != 'B') ||
        text[6] != ' ')
        return std::nullopt;
    DiskEvent ev{text[5], text.substr(7), 0};
    if (ev.state.compare(0, 8, "changed ") == 0) {
        ev.diskette = ev.state.substr(8);
        ev.state = "changed";
        if (!diskette_name_ok(ev.diskette)) {
            *error = "bad diskette name";
            return std::nullopt;
        }
    } else if (ev.state.compare(0, 6, "error ") == 0) {
        const std::string num = ev.state.substr(6);
        char* endp = nullptr;
        const unsigned long v = std::strtoul(num.c_str(), &endp, 0);
        // Status 0 is success, not an error a drive could report.
        if (num.empty() || *endp != '\0' || v == 0 || v > 0xFF) {
            *error = "bad status";
            return std::nullopt;
        }
        ev.state = "error";
        ev.error = static_cast<uint8_t>(v);
    } else if (ev.state != "ready" && ev.state != "none" && ev.state != "write-protected" &&
               ev.state != "changed") {
        *error = "unknown disk state";
        return std::nullopt;
    }
    return ev;
}

std::optional<std::vector<ScriptItem>> parse_key_script(const std::string& script,
                                                        std::string* error) {
    std::vector<ScriptItem> items;
    for (size_t k = 0; k < script.size(); ++k) {
        const char c = script[k];
        if (c == '\n' || c == '\r') continue;  // scripts may be split over lines
        if (c != '<') {
            const uint16_t word = key_word_for_char(c);
            if (word == 0) {
                *error = "key script: no key for character code " +
                         std::to_string(static_cast<unsigned char>(c));
                return std::nullopt;
            }
            items.push_back({true, word, {}});
            continue;
        }
        const size_t end = script.find('>', k);
        if (end == std::string::npos) {
            *error = "key script: '<' without '>' (write <lt> for a literal '<')";
            return std::nullopt;
        }
        const std::string name = script.substr(k + 1, end - k - 1);
        k = end;
        bool found = false;
        for (const Named& n : kNamedKeys) {
            if (name == n.name) {
                items.push_back({true, n.word, {}});
                found = true;
                break;
            }
        }
        if (found) continue;
        // <disk A ready>, <disk B error 0x10>, ...
        std::string bad;
        if (const auto ev = parse_disk_event(name, &bad)) {
            items.push_back({false, 0, *ev});
            continue;
        }
        if (!bad.empty()) {
            *error = "key script: " + bad + " in <" + name + ">";
            return std::nullopt;
        }
        *error = "key script: unknown key <" + name + ">";
        return std::nullopt;
    }
    return items;
}

}  // namespace vv::sim
