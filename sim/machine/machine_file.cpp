#include "sim/machine/machine_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "sim/machine.h"
#include "sim/machine/rtc.h"

namespace vv::sim {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The lowest I/O base a PC's BIOS gives a PCI card, and the lowest window
// address no DOS memory answers at.
constexpr uint16_t kLowestPciIo = 0x0100;
constexpr uint32_t kAboveHma = 0x110000;

std::string hex_text(uint64_t v, int digits) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v));
    return buf;
}

// Every check names the field it is about; the first failure ends the load.
class Checker {
public:
    Checker(std::string label, fs::path base) : label_(std::move(label)), base_(std::move(base)) {}

    // An empty field is the document as a whole.
    [[noreturn]] void fail(const std::string& field, const std::string& what) const {
        throw MachineError(label_ + ": " + (field.empty() ? "" : field + ": ") + what);
    }

    void object(const json& v, const std::string& field) const {
        if (!v.is_object()) fail(field, "must be an object { ... }");
    }

    void only(const json& v, const std::string& field,
              std::initializer_list<const char*> known) const {
        object(v, field);
        for (auto it = v.begin(); it != v.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) fail(join(field, it.key()), "unknown field");
        }
    }

    const json& required(const json& obj, const std::string& field, const char* key) const {
        if (!obj.contains(key)) fail(join(field, key), "missing");
        return obj.at(key);
    }

    bool flag(const json& v, const std::string& field) const {
        if (!v.is_boolean()) fail(field, "must be true or false");
        return v.get<bool>();
    }

    uint64_t whole(const json& v, const std::string& field, uint64_t min, uint64_t max,
                   const std::string& range) const {
        if (!v.is_number_integer() || (v.is_number_integer() && !v.is_number_unsigned() &&
                                       v.get<int64_t>() < 0))
            fail(field, "must be " + range);
        const uint64_t n = v.get<uint64_t>();
        if (n < min || n > max) fail(field, "must be " + range);
        return n;
    }

    // An ID, a port or an address: "0x4B34" as the machine file writes
    // them, or a plain JSON number.
    uint32_t hex(const json& v, const std::string& field, uint32_t max, int digits) const {
        const std::string range =
            "a number from " + hex_text(0, digits) + " to " + hex_text(max, digits);
        if (v.is_number_integer()) return static_cast<uint32_t>(whole(v, field, 0, max, range));
        if (!v.is_string()) fail(field, "must be " + range + ", written as \"0x...\"");
        const std::string s = v.get<std::string>();
        bool ok = s.size() > 2 && s.size() <= 10 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
        for (size_t i = 2; ok && i < s.size(); ++i) ok = std::isxdigit(static_cast<unsigned char>(s[i])) != 0;
        if (!ok) fail(field, "must be " + range + ", written as \"0x...\"");
        const uint64_t n = std::stoull(s.substr(2), nullptr, 16);
        if (n > max) fail(field, "must be " + range);
        return static_cast<uint32_t>(n);
    }

    std::string text(const json& v, const std::string& field) const {
        if (!v.is_string() || v.get<std::string>().empty()) fail(field, "must be a non-empty string");
        return v.get<std::string>();
    }

    // A path relative to the machine file, made absolute.
    fs::path path(const json& v, const std::string& field) const {
        const std::string name = text(v, field);
        // The system would end the name at the NUL and use another file.
        if (name.find('\0') != std::string::npos) fail(field, "must not contain a NUL character");
        fs::path p(name);
        if (p.is_relative()) p = base_ / p;
        std::error_code ec;
        const fs::path abs = fs::absolute(p, ec);
        return (ec ? p : abs).lexically_normal();
    }

    fs::path folder(const json& v, const std::string& field) const {
        const fs::path p = path(v, field);
        std::error_code ec;
        if (!fs::is_directory(p, ec)) fail(field, "folder " + p.string() + " does not exist");
        return p;
    }

    static std::string join(const std::string& field, const std::string& key) {
        return field.empty() ? key : field + "." + key;
    }
    static std::string at(const std::string& field, size_t i) {
        return field + "[" + std::to_string(i) + "]";
    }

private:
    std::string label_;
    fs::path base_;
};

std::vector<uint8_t> read_flash_file(const Checker& c, const fs::path& p, const std::string& field) {
    std::error_code ec;
    if (!fs::exists(p, ec)) {
        const fs::path parent = p.parent_path();
        if (!fs::is_directory(parent, ec))
            c.fail(field, "folder " + parent.string() + " does not exist");
        return {};  // an erased chip; the file is written at exit
    }
    if (!fs::is_regular_file(p, ec)) c.fail(field, p.string() + " is not a file");
    const uintmax_t size = fs::file_size(p, ec);
    if (ec || size != kChipSize)
        c.fail(field, p.string() + " holds " + std::to_string(size) +
                          " bytes; a flash file holds the whole chip, 131072 bytes");
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> data(kChipSize);
    if (!in.read(reinterpret_cast<char*>(data.data()), kChipSize))
        c.fail(field, p.string() + " cannot be read");
    return data;
}

void parse_chip(const Checker& c, const json& v, const std::string& field, CardConfig* card) {
    std::string choices = "must be ";
    for (const ChipDescriptor& d : kChipDescriptors) choices += "\"" + std::string(d.name) + "\", ";
    choices += "\"none\" or {\"id\": [maker, device]}";
    if (v.is_string()) {
        const std::string name = v.get<std::string>();
        if (name == "none") {
            card->chip = ChipKind::none;
            card->family = nullptr;
            return;
        }
        const ChipDescriptor* d = find_chip_descriptor(name);
        if (d == nullptr) c.fail(field, choices);
        card->chip = ChipKind::family;
        card->family = d;
        return;
    }
    if (!v.is_object()) c.fail(field, choices);
    c.only(v, field, {"id"});
    const std::string idf = Checker::join(field, "id");
    const json& id = c.required(v, field, "id");
    if (!id.is_array() || id.size() != 2) c.fail(idf, "must be [maker, device], two bytes");
    card->chip = ChipKind::foreign;
    card->family = nullptr;
    card->maker = static_cast<uint8_t>(c.hex(id[0], Checker::at(idf, 0), 0xFF, 2));
    card->chip_device = static_cast<uint8_t>(c.hex(id[1], Checker::at(idf, 1), 0xFF, 2));
}

std::vector<uint16_t> parse_registers(const Checker& c, const json& v, const std::string& field) {
    if (!v.is_array()) c.fail(field, "must be a list of register numbers such as [\"0x32\"]");
    std::vector<uint16_t> regs;
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string f = Checker::at(field, i);
        const uint32_t reg = c.hex(v[i], f, 0xFE, 2);
        if ((reg & 1) != 0) c.fail(f, "must be an even register number (word access)");
        regs.push_back(static_cast<uint16_t>(reg));
    }
    return regs;
}

std::vector<uint32_t> parse_page_loads(const Checker& c, const json& v, const std::string& field) {
    const std::string what = "a page load of the run, counted from 1";
    if (!v.is_array()) c.fail(field, "must be a list of page loads such as [3, 10], counted from 1");
    std::vector<uint32_t> loads;
    for (size_t i = 0; i < v.size(); ++i)
        loads.push_back(static_cast<uint32_t>(c.whole(v[i], Checker::at(field, i), 1, 0xFFFFFFFF, what)));
    return loads;
}

void parse_card_faults(const Checker& c, const json& v, const std::string& field, CardConfig* card) {
    c.only(v, field,
           {"hidden", "config_write_fails", "config_read_fails", "stuck_busy", "ignore_program",
            "ignore_erase", "slow", "boot_block_locked", "load_timeout_pages"});
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string f = Checker::join(field, it.key());
        const std::string& k = it.key();
        if (k == "config_write_fails") {
            card->config_write_fails = parse_registers(c, *it, f);
            continue;
        }
        if (k == "config_read_fails") {
            card->config_read_fails = parse_registers(c, *it, f);
            continue;
        }
        if (k == "load_timeout_pages") {
            card->faults.load_timeout_pages = parse_page_loads(c, *it, f);
            if (card->chip != ChipKind::family || card->family->page_size == 1)
                c.fail(f, "only a W29C chip loads pages");
            continue;
        }
        const bool on = c.flag(*it, f);
        if (k == "hidden") {
            card->hidden = on;
            continue;
        }
        if (on && card->chip == ChipKind::none) c.fail(f, "the card has no chip (chip \"none\")");
        if (k == "stuck_busy") card->faults.stuck_busy = on;
        if (k == "ignore_program") card->faults.ignore_program = on;
        if (k == "ignore_erase") card->faults.ignore_erase = on;
        if (k == "slow") card->faults.slow = on;
        if (k == "boot_block_locked") {
            if (on && (card->chip != ChipKind::family || card->family->boot_block_base == 0))
                c.fail(f, "only an AT49F chip has a boot block to lock");
            card->faults.boot_block_locked = on;
        }
    }
}

CardConfig parse_card(const Checker& c, const json& v, const std::string& field, size_t index) {
    c.only(v, field,
           {"device", "chip", "rom_kb", "flash", "io_base", "window", "window_prefetchable",
            "decoding", "rom_base", "faults"});
    CardConfig card;
    card.device = static_cast<uint16_t>(
        c.hex(c.required(v, field, "device"), Checker::join(field, "device"), 0xFFFE, 4));
    parse_chip(c, c.required(v, field, "chip"), Checker::join(field, "chip"), &card);
    {
        const std::string f = Checker::join(field, "rom_kb");
        const json& kb = c.required(v, field, "rom_kb");
        const std::string range = "16, 32, 64 or 128";
        const uint64_t n = c.whole(kb, f, 16, 128, range);
        if (n != 16 && n != 32 && n != 64 && n != 128) c.fail(f, "must be " + range);
        card.rom_kb = static_cast<uint32_t>(n);
    }
    if (v.contains("flash")) {
        const std::string f = Checker::join(field, "flash");
        if (card.chip == ChipKind::none) c.fail(f, "the card has no chip (chip \"none\")");
        const fs::path p = c.path(v["flash"], f);
        card.contents = read_flash_file(c, p, f);
        card.flash = p.string();
    }
    card.io_base = default_io_base(index);
    if (v.contains("io_base")) {
        const std::string f = Checker::join(field, "io_base");
        card.io_base = static_cast<uint16_t>(c.hex(v["io_base"], f, 0xFFFF, 4));
        // 0x0000 and 0xFFFE are what a PC shows for a card the firmware gave
        // no I/O space: an unassigned BAR4, or one reading all ones.
        if (card.io_base != kIoAllOnes && card.io_base % kIoSize != 0)
            c.fail(f, "must be a multiple of 0x20 (the card has 32 ports), 0x0000 or 0xFFFE");
        if (kDelayPort >= card.io_base && kDelayPort < card.io_base + kIoSize)
            c.fail(f, "must not cover the delay port 0xEB");
        // Below 0x100 lie the PC's own devices (0x70 is the CMOS index): no
        // BIOS puts a PCI card's ports there.
        if (card.io_base != 0 && card.io_base < kLowestPciIo)
            c.fail(f, "must lie at or above 0x0100, clear of the PC's own ports (or be 0x0000 or 0xFFFE)");
    }
    card.window = default_window(index);
    if (v.contains("window")) {
        const std::string f = Checker::join(field, "window");
        card.window = c.hex(v["window"], f, 0xFFFFFFFF, 8);
        if (card.window % kWindowSize != 0) c.fail(f, "must be a multiple of 0x20000 (128 KB)");
        // 0 is a card the firmware gave no memory space.
        if (card.window != kWindowUnassigned && card.window < 0x100000)
            c.fail(f, "must lie above the first megabyte (or be 0x0, not assigned)");
        // DOS's high memory answers from 1 MB to 1 MB + 64 KB once A20 is on.
        if (card.window != kWindowUnassigned && card.window < kAboveHma)
            c.fail(f, "must lie above the HMA (1 MB + 64 KB), where a DOS PC's high memory answers "
                      "(or be 0x0, not assigned)");
    }
    if (v.contains("window_prefetchable"))
        card.window_prefetchable =
            c.flag(v["window_prefetchable"], Checker::join(field, "window_prefetchable"));
    if (v.contains("decoding")) card.decoding = c.flag(v["decoding"], Checker::join(field, "decoding"));
    if (v.contains("rom_base"))
        card.rom_base = c.hex(v["rom_base"], Checker::join(field, "rom_base"), 0xFFFFFFFF, 8);
    if (v.contains("faults")) parse_card_faults(c, v["faults"], Checker::join(field, "faults"), &card);
    return card;
}

// Two cards must not answer the same ports or addresses, nor share a flash file.
void check_cards_apart(const Checker& c, const json& cards, const std::vector<CardConfig>& cfg) {
    for (size_t j = 1; j < cfg.size(); ++j) {
        const std::string field = Checker::at("cards", j);
        for (size_t i = 0; i < j; ++i) {
            const std::string other = Checker::at("cards", i);
            if (cfg[i].io_base == cfg[j].io_base && cfg[j].io_base != kIoUnassigned &&
                cfg[j].io_base != kIoAllOnes) {
                const bool given = cards[j].contains("io_base");
                c.fail(Checker::join(field, "io_base"),
                       std::string(given ? "" : "its default ") + hex_text(cfg[j].io_base, 4) +
                           " is also the I/O base of " + other);
            }
            if (cfg[i].window == cfg[j].window && cfg[j].window != kWindowUnassigned) {
                const bool given = cards[j].contains("window");
                c.fail(Checker::join(field, "window"),
                       std::string(given ? "" : "its default ") + hex_text(cfg[j].window, 8) +
                           " is also the window of " + other);
            }
            if (!cfg[j].flash.empty() && cfg[i].flash == cfg[j].flash)
                c.fail(Checker::join(field, "flash"), "the same file as " + other + ".flash");
        }
    }
}

DisketteConfig parse_disk(const Checker& c, const json& v, const std::string& field) {
    const std::string choices =
        "must be \"ready\", \"none\", \"write-protected\", \"changed\" or {\"error\": N}";
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (s == "ready") return {DiskState::ready, 0};
        if (s == "none") return {DiskState::none, 0};
        if (s == "write-protected") return {DiskState::write_protected, 0};
        if (s == "changed") return {DiskState::changed, 0};
        c.fail(field, choices);
    }
    if (!v.is_object()) c.fail(field, choices);
    c.only(v, field, {"error"});
    const std::string f = Checker::join(field, "error");
    const json& n = c.required(v, field, "error");
    uint32_t status = 0;
    if (n.is_string())
        status = c.hex(n, f, 0xFF, 2);
    else
        status = static_cast<uint32_t>(c.whole(n, f, 1, 0xFF, "a BIOS status from 1 to 255"));
    if (status == 0) c.fail(f, "must be a BIOS status from 1 to 255 (0 is no error)");
    return {DiskState::error, static_cast<uint8_t>(status)};
}

void parse_drives(const Checker& c, const json& v, MachineConfig* m) {
    c.object(v, "drives");
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        const std::string field = Checker::join("drives", key);
        if (key.size() != 1 || key[0] < 'A' || key[0] > 'Z')
            c.fail(field, "unknown field (drives are named by one letter, A to Z)");
        const size_t drive = static_cast<size_t>(key[0] - 'A');
        if (drive < 2) {
            c.only(*it, field, {"disk", "dir", "spin_up", "read_error_after", "write_error_after"});
            m->diskettes[drive] = parse_disk(c, c.required(*it, field, "disk"), Checker::join(field, "disk"));
            if (it->contains("spin_up"))
                m->diskettes[drive].spin_up =
                    c.flag((*it)["spin_up"], Checker::join(field, "spin_up"));
            if (it->contains("read_error_after"))
                m->diskettes[drive].read_error_after = static_cast<int64_t>(
                    c.whole((*it)["read_error_after"], Checker::join(field, "read_error_after"), 0,
                            0x7FFFFFFF, "a count of bytes"));
            if (it->contains("write_error_after"))
                m->diskettes[drive].write_error_after = static_cast<int64_t>(
                    c.whole((*it)["write_error_after"], Checker::join(field, "write_error_after"), 0,
                            0x7FFFFFFF, "a count of bytes"));
            if (it->contains("dir"))
                m->dirs[drive] = c.folder((*it)["dir"], Checker::join(field, "dir")).string();
        } else {
            c.only(*it, field, {"dir"});
            m->dirs[drive] = c.folder(c.required(*it, field, "dir"), Checker::join(field, "dir")).string();
        }
    }
}

void parse_machine_faults(const Checker& c, const json& v, MachineConfig* m) {
    c.only(v, "faults", {"power_cut"});
    if (!v.contains("power_cut")) return;
    const json& cut = v["power_cut"];
    const std::string field = "faults.power_cut";
    c.only(cut, field, {"after_out32", "after_us", "tear"});
    const bool by_count = cut.contains("after_out32");
    if (by_count == cut.contains("after_us"))
        c.fail(field, "needs one of after_out32 (a count of doubleword outputs) or after_us "
                      "(a modeled time in microseconds)");
    if (by_count)
        m->power_cut_after_out32 = c.whole(cut["after_out32"], field + ".after_out32", 1,
                                           uint64_t{1} << 53, "a count of doubleword outputs, 1 or more");
    else
        m->power_cut_after_us = c.whole(cut["after_us"], field + ".after_us", 1, uint64_t{1} << 53,
                                        "a modeled time in microseconds, 1 or more");
    if (cut.contains("tear")) m->power_cut_tear = c.flag(cut["tear"], field + ".tear");
}

// Follows the parser through the document so that a value it cannot take is
// named by its field, and refuses a key given twice in one object: JSON
// would quietly keep the last.
struct FieldTracker {
    static constexpr size_t kMaxNesting = 8;

    struct Frame {
        bool array;
        long index;
        std::string key;
        std::set<std::string> keys;
    };
    const Checker* checker;
    std::vector<Frame> frames;

    // The field of the innermost object or list.
    std::string container() const {
        std::string p;
        for (const Frame& f : frames) {
            if (&f == &frames.back()) break;
            p = f.array ? Checker::at(p, static_cast<size_t>(f.index)) : Checker::join(p, f.key);
        }
        return p;
    }

    // The field whose value the parser is reading.
    std::string current() const {
        if (frames.empty()) return "";
        const Frame& f = frames.back();
        if (f.array) return Checker::at(container(), static_cast<size_t>(f.index + 1));
        return Checker::join(container(), f.key);
    }

    bool operator()(int, json::parse_event_t event, json& parsed) {
        using E = json::parse_event_t;
        const bool starts = event == E::object_start || event == E::array_start || event == E::value;
        const bool opens = event == E::object_start || event == E::array_start;
        // No field of a machine file lies more than five levels down (a
        // card's chip ID, its fault lists); a file nested far deeper is no
        // machine file, and a field named at its bottom would be a line as
        // long as the file, its path built level by level.
        if (opens && frames.size() == kMaxNesting)
            checker->fail(current(), "nested deeper than " + std::to_string(kMaxNesting) +
                                         " levels: no field of a machine file lies that deep");
        if (starts && !frames.empty() && frames.back().array) ++frames.back().index;
        switch (event) {
            case E::object_start: frames.push_back({false, -1, {}, {}}); break;
            case E::array_start: frames.push_back({true, -1, {}, {}}); break;
            case E::object_end:
            case E::array_end: frames.pop_back(); break;
            case E::key: {
                const std::string key = parsed.get<std::string>();
                if (!frames.back().keys.insert(key).second)
                    checker->fail(Checker::join(container(), key), "given twice");
                frames.back().key = key;
                break;
            }
            case E::value: break;
        }
        return true;
    }
};

// The library's message without its "[json.exception...] " tag.
std::string reason(const json::exception& e) {
    std::string what = e.what();
    const size_t cut = what.find("] ");
    return cut == std::string::npos ? what : what.substr(cut + 2);
}

json parse_json(const Checker& c, const std::string& text, const std::string& label) {
    FieldTracker fields{&c, {}};
    try {
        return json::parse(text, std::ref(fields));
    } catch (const json::parse_error& e) {
        throw MachineError(label + ": not valid JSON: " + reason(e));
    } catch (const json::exception& e) {
        constexpr int kNumberOverflow = 406;  // beyond what a double holds
        c.fail(fields.current(), e.id == kNumberOverflow ? "number out of range" : reason(e));
    }
}

void parse_dos_pc_board(const Checker& c, const json& doc, MachineConfig* m) {
    DosPcBoard& b = m->dos_pc;
    if (doc.contains("a20_at_start")) {
        const json& v = doc["a20_at_start"];
        if (!v.is_string() || (v != "off" && v != "keyboard" && v != "port92"))
            c.fail("a20_at_start", "must be \"off\", \"keyboard\" (the keyboard controller's gate "
                                   "holds A20 on) or \"port92\" (port 92h holds it on)");
        if (v == "keyboard" && m->a20_port92_only)
            c.fail("a20_at_start", "cannot be \"keyboard\" on a board whose keyboard controller "
                                   "does not gate A20 (\"a20\": \"port92\")");
        b.a20_at_start = v == "keyboard" ? A20Holder::keyboard
                         : v == "port92" ? A20Holder::port92
                                         : A20Holder::none;
    }
    if (doc.contains("nmi_at_start")) {
        const json& v = doc["nmi_at_start"];
        if (!v.is_string() || (v != "on" && v != "off"))
            c.fail("nmi_at_start", "must be \"on\" or \"off\" (masked through port 70h)");
        b.nmi_masked_at_start = v == "off";
    }
    if (doc.contains("cmos_index_readable"))
        b.cmos_index_readable = c.flag(doc["cmos_index_readable"], "cmos_index_readable");
    if (doc.contains("dos_ignore_allowed"))
        b.dos_ignore_allowed = c.flag(doc["dos_ignore_allowed"], "dos_ignore_allowed");
    if (doc.contains("limit_losses")) {
        const json& v = doc["limit_losses"];
        if (!v.is_array())
            c.fail("limit_losses", "must be a list [ ... ] of window read counts, rising");
        for (size_t k = 0; k < v.size(); ++k) {
            const std::string f = Checker::at("limit_losses", k);
            if (!v[k].is_number_unsigned() || v[k].get<uint64_t>() == 0)
                c.fail(f, "must be a count of window reads, 1 or more");
            const uint64_t n = v[k].get<uint64_t>();
            if (!b.limit_losses.empty() && n <= b.limit_losses.back())
                c.fail(f, "must be above the count before it");
            b.limit_losses.push_back(n);
        }
    }
}

MachineConfig parse_document(const std::string& text, const std::string& label, const fs::path& base) {
    const Checker c(label, base);
    const json doc = parse_json(c, text, label);
    if (!doc.is_object()) throw MachineError(label + ": must hold one JSON object { ... }");
    c.only(doc, "", {"cards", "drives", "current_drive", "faults", "bios_dirties_esp", "pci_bios",
                     "a20", "dos_fail_allowed", "dos_version", "a20_at_start", "nmi_at_start",
                     "cmos_index_readable", "dos_ignore_allowed", "limit_losses", "clock"});

    MachineConfig m;
    if (doc.contains("cards")) {
        const json& cards = doc["cards"];
        if (!cards.is_array()) c.fail("cards", "must be a list [ ... ] of cards in PCI order");
        if (cards.size() > kMaxCards)
            c.fail("cards", "at most " + std::to_string(kMaxCards) + " cards (PCI slots)");
        for (size_t i = 0; i < cards.size(); ++i)
            m.cards.push_back(parse_card(c, cards[i], Checker::at("cards", i), i));
        check_cards_apart(c, cards, m.cards);
    }
    if (doc.contains("drives")) parse_drives(c, doc["drives"], &m);
    if (m.dirs[2].empty()) {
        // No C: in the file: C: is where verovave-sim was started.
        std::error_code ec;
        m.dirs[2] = fs::current_path(ec).string();
    }
    if (doc.contains("current_drive")) {
        const json& v = doc["current_drive"];
        const std::string field = "current_drive";
        if (!v.is_string() || v.get<std::string>().size() != 1 || v.get<std::string>()[0] < 'A' ||
            v.get<std::string>()[0] > 'Z')
            c.fail(field, "must be a drive letter, \"A\" to \"Z\"");
        const size_t drive = static_cast<size_t>(v.get<std::string>()[0] - 'A');
        if (m.dirs[drive].empty())
            c.fail(field, std::string("drive ") + v.get<std::string>() + ": has no folder in drives");
        m.current_drive = static_cast<uint8_t>(drive);
    }
    if (doc.contains("faults")) parse_machine_faults(c, doc["faults"], &m);
    if (doc.contains("bios_dirties_esp"))
        m.bios_dirties_esp = c.flag(doc["bios_dirties_esp"], "bios_dirties_esp");
    if (doc.contains("pci_bios")) m.pci_bios = c.flag(doc["pci_bios"], "pci_bios");
    if (doc.contains("a20")) {
        const json& v = doc["a20"];
        if (!v.is_string() || (v != "port92" && v != "keyboard"))
            c.fail("a20", "must be \"keyboard\" (the keyboard controller and port 92h gate A20) "
                          "or \"port92\" (port 92h only)");
        m.a20_port92_only = v == "port92";
    }
    if (doc.contains("dos_fail_allowed"))
        m.dos_fail_allowed = c.flag(doc["dos_fail_allowed"], "dos_fail_allowed");
    if (doc.contains("clock")) {
        const json& v = doc["clock"];
        DateTime t{};
        if (!v.is_string() || !parse_date_time(v.get<std::string>(), &t))
            c.fail("clock", "must be a local date and time from 1980 to 2099, \"2026-12-18 09:30:00\"");
        m.clock_start = calendar_seconds(t);
    }
    if (doc.contains("dos_version")) {
        const json& v = doc["dos_version"];
        const std::string given = v.is_string() ? v.get<std::string>() : "";
        // "3.30": one digit, a point, two digits, as DOS's VER shows it.
        const bool shaped = given.size() == 4 && given[1] == '.' &&
                            std::isdigit(static_cast<unsigned char>(given[0])) != 0 &&
                            std::isdigit(static_cast<unsigned char>(given[2])) != 0 &&
                            std::isdigit(static_cast<unsigned char>(given[3])) != 0;
        if (!shaped || given[0] < '2')
            c.fail("dos_version", "must be a DOS version such as \"3.30\" or \"6.22\", 2.00 or later");
        m.dos_version = static_cast<uint16_t>((given[0] - '0') << 8 |
                                              ((given[2] - '0') * 10 + (given[3] - '0')));
    }
    parse_dos_pc_board(c, doc, &m);
    return m;
}

}  // namespace

MachineConfig parse_machine_text(const std::string& text, const std::string& label,
                                 const fs::path& base) {
    try {
        return parse_document(text, label, base);
    } catch (const MachineError&) {
        throw;
    } catch (const std::exception& e) {
        // Only for what the checks above do not foresee: still one line naming the file.
        throw MachineError(label + ": cannot be used: " + e.what());
    }
}

MachineConfig read_machine_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MachineError(path + ": cannot be read (" + std::strerror(errno) + ")");
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw MachineError(path + ": cannot be read");
    fs::path base = fs::path(path).parent_path();
    if (base.empty()) base = ".";
    return parse_machine_text(ss.str(), path, base);
}

}  // namespace vv::sim
