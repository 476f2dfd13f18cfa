// The RT/CMOS RAM at ports 70h (index; bit 7 masks NMI) and 71h (data), with
// the IBM rule that the access after a write to 70h goes to 71h, "otherwise
// intermittent failures of the RT/CMOS RAM can occur".
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace vv::sim::dospc {

class Cmos {
public:
    Cmos(bool index_readable, bool nmi_masked_at_start);

    // Every port access of the program passes here first, for the rule.
    void before_access(uint16_t port, bool write);
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);
    bool nmi_masked() const { return (index_ & kNmiMask) != 0; }

    // What differs from the start: empty when NMI is as found.
    std::string changed_since_start() const;

    static constexpr uint16_t kIndexPort = 0x70;
    static constexpr uint16_t kDataPort = 0x71;

private:
    static constexpr uint8_t kNmiMask = 0x80;

    bool index_readable_;
    bool nmi_masked_at_start_;
    uint8_t index_;
    bool data_access_due_ = false;  // 70h written, 71h not yet reached
    std::array<uint8_t, 128> ram_{};
};

}  // namespace vv::sim::dospc
