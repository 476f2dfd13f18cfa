// DOS file names match without regard to case (ASCII letters only, as DOS
// folds them).
#pragma once
#include <cstddef>

namespace vv {

inline char dos_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool same_name_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (dos_upper(*a) != dos_upper(*b)) return false;
    return *a == *b;
}

// The length of a name's drive and folder part: "c:\roms\" of
// "c:\roms\k.bin", "a:" of "a:k.bin", 0 for a bare name.
inline size_t dos_folder_length(const char* name) {
    size_t length = 0;
    for (size_t k = 0; name[k] != '\0'; ++k)
        if (name[k] == '\\' || name[k] == '/' || name[k] == ':') length = k + 1;
    return length;
}

// The character devices DOS looks a name up in before any disk.
inline constexpr const char* kDosDevices[] = {
    "CON", "PRN", "AUX", "NUL", "CLOCK$", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3",
};

// The device that DOS opens for `name` instead of a file, nullptr for a
// file. DOS matches the last name's base alone: "nul", "NUL.BIN",
// "c:\roms\lpt1.bin" and "CON:" are all devices, on any drive, in any folder.
inline const char* dos_device(const char* name) {
    const char* base = name;
    for (size_t k = 0; name[k] != '\0'; ++k)
        if (name[k] == '\\' || name[k] == '/' || (k == 1 && name[k] == ':')) base = name + k + 1;
    size_t length = 0;
    while (base[length] != '\0' && base[length] != '.' && base[length] != ':') ++length;
    for (const char* device : kDosDevices) {
        size_t k = 0;
        while (k < length && device[k] != '\0' && dos_upper(base[k]) == device[k]) ++k;
        if (k == length && device[k] == '\0') return device;
    }
    return nullptr;
}

}  // namespace vv
