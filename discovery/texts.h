// The warning and selection boxes of card discovery and chip identification.
#pragma once

namespace vv::text {

constexpr const char* company = "\xBA  TALVERO  TECHNOLOGY  INC. \xBA";
constexpr const char* utility = "\xBA Flash Memory Utility v1.04 \xBA";
constexpr const char* divider =
    "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9";  // ╠════════════════════════════╣
constexpr const char* warning = "\xBA  Warning :                 \xBA";
constexpr const char* esc_exit = "\xBA          ESC : Exit        \xBA";

constexpr const char* no_card[] = {
    company, utility, divider, warning,
    "\xBA       Talvero Quarn 66     \xBA",
    "\xBA       is not found !!      \xBA",
    esc_exit,
};

constexpr const char* unknown_chip[] = {
    company, utility, divider, warning,
    "\xBA    The Flash Memory type   \xBA",
    "\xBA         is unknow !!       \xBA",
    esc_exit,
};

constexpr const char* select_head[] = {company, utility, divider};
constexpr const char* select_count = "\xBA      There are %d cards of  \xBA";
constexpr const char* select_tail[] = {
    "\xBA   Quarn 66 on PCI slots .  \xBA",
    "\xBA   Please  select  one  of  \xBA",
    "\xBA   Quarn 66 to be flashed.  \xBA",
    "\xBA       Select(1,2,..):      \xBA",
    "\xBA          ESC:EXIT          \xBA",
};

// Batch mode with "/v": the same news as the boxes, as one line.
constexpr const char* batch_no_card = "Fail: Talvero Quarn 66 is not found!\n";
constexpr const char* batch_unknown_chip = "Fail: The Flash Memory type is unknown!\n";

constexpr const char* both_models = "K4 & K6 : could not be compossible";

}  // namespace vv::text
