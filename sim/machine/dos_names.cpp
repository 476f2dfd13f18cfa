#include "sim/machine/dos_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "seam/dos_name.h"

namespace vv::sim {
namespace {

namespace fs = std::filesystem;

// Characters DOS refuses in a name (besides the separators and controls).
constexpr std::string_view kForbidden = "\"*+,:;<=>?[]|";

bool valid_name(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The entry of `folder` that DOS would take for `name`: the exact spelling
// if the host has it, else the first match in sorted order (a host folder
// may hold names that differ only in case; DOS never would).
bool find_entry(const fs::path& folder, std::string_view name, std::string* found) {
    std::error_code ec;
    if (fs::exists(folder / std::string(name), ec)) {
        *found = std::string(name);
        return true;
    }
    std::vector<std::string> matches;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (same_name(entry, name)) matches.push_back(entry);
    }
    if (matches.empty()) return false;
    *found = *std::min_element(matches.begin(), matches.end());
    return true;
}

// The names of `path` from the root, "." and ".." taken out as DOS does;
// false for a name DOS refuses, a ".." above the root or no name at all.
bool names_of(std::string_view path, std::vector<std::string_view>* names) {
    size_t start = 0;
    // One leading separator means "from the root"; the root is where every
    // drive's current directory stands here, so it changes nothing.
    if (!path.empty() && (path[0] == '\\' || path[0] == '/')) start = 1;
    while (true) {
        const size_t end = path.find_first_of("\\/", start);
        const std::string_view name =
            path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (name == "..") {
            if (names->empty()) return false;
            names->pop_back();
        } else if (name != ".") {
            if (!valid_name(name)) return false;
            names->push_back(name);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return !names->empty();
}

}  // namespace

bool canonical_dos_path(std::string_view path, std::string* canonical) {
    std::vector<std::string_view> names;
    if (!names_of(path, &names)) return false;
    canonical->clear();
    for (const std::string_view name : names) {
        *canonical += '\\';
        for (const char c : name) *canonical += dos_upper(c);
    }
    return true;
}

bool resolve_dos_path(const std::string& root, std::string_view path, std::string* host_path) {
    std::vector<std::string_view> names;
    if (!names_of(path, &names)) return false;
    if (dos_device(std::string(names.back()).c_str()) != nullptr) return false;

    fs::path folder(root);
    std::error_code ec;
    for (size_t k = 0; k < names.size(); ++k) {
        std::string entry;
        const bool last = k + 1 == names.size();
        if (!find_entry(folder, names[k], &entry)) {
            if (!last) return false;  // a folder on the way is missing
            entry = std::string(names[k]);
        }
        folder /= entry;
        if (!last && !fs::is_directory(folder, ec)) return false;
    }
    *host_path = folder.string();
    return true;
}

}  // namespace vv::sim
