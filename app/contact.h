// The maker's contact lines of the hardware-error dialogs: settings, kept in
// one place. The values are fictional.
#pragma once

namespace vv::contact {

constexpr const char* kTelephone = "Tel : 555-0166";
constexpr const char* kWebSite = "www.talvero.example";

}  // namespace vv::contact
