// The key script of a headless run: keys as BIOS key words (US layout) and
// machine events, in the order the script gives them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vv::sim {

struct DiskEvent {
    char drive;          // 'A' or 'B'
    std::string state;   // ready, none, write-protected, changed, error
    uint8_t error = 0;   // BIOS status for "error"
    // "changed" only: the diskette put in, by name (its files are the folder
    // of that name beside the drive's); empty for the same diskette again.
    std::string diskette{};
};

struct ScriptItem {
    bool is_key;
    uint16_t key;     // when is_key
    DiskEvent event;  // otherwise
};

// "disk A ready", "disk B error 0x10", "disk A changed blank", ... (what a script writes between
// < and >); nullopt when `text` is no disk event, with *error set when it
// names a disk but says nothing it knows.
std::optional<DiskEvent> parse_disk_event(const std::string& text, std::string* error);

// Parses a script; on a malformed one returns nullopt and sets *error.
std::optional<std::vector<ScriptItem>> parse_key_script(const std::string& script,
                                                        std::string* error);

// The BIOS key word of a printable ASCII character, 0 if there is none.
uint16_t key_word_for_char(char c);

}  // namespace vv::sim
