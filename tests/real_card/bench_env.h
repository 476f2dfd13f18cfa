// What the bench tells the trapping library it loads into verovave: the
// emulated machine to run inside the program and where to trace it.
#pragma once

namespace vv::test::bench_env {

constexpr const char* kMachineVariable = "VV_CARD_MACHINE";
constexpr const char* kTraceVariable = "VV_CARD_TRACE";
// Set: every card starts with I/O and memory decoding off, as a firmware
// leaves a card it gives no driver, so that the program turns it on.
constexpr const char* kDecodingOffVariable = "VV_CARD_DECODING_OFF";
// Set: there is no sysfs (an empty /sys); no tree is served.
constexpr const char* kNoSysfsVariable = "VV_CARD_NO_SYSFS";
// A driver's name: it is bound to every card (a `driver` link).
constexpr const char* kDriverVariable = "VV_CARD_DRIVER";
// A driver's name: it binds itself to the card at the first `enable` write,
// which it so makes fail (EBUSY), as between a check and the write.
constexpr const char* kLateDriverVariable = "VV_CARD_LATE_DRIVER";
// A driver's name: it binds itself to the card at the first `enable` write
// of "0", which it so makes fail (EBUSY), as a driver loaded during the run.
constexpr const char* kDriverAtDisableVariable = "VV_CARD_DRIVER_AT_DISABLE";
// An I/O base: where the kernel's `resource` file says BAR4 lies,
// whatever the register holds.
constexpr const char* kResourceBar4Variable = "VV_CARD_RESOURCE_BAR4";
// Set: the kernel could not claim the BARs (enable: EINVAL).
constexpr const char* kUnclaimedVariable = "VV_CARD_UNCLAIMED";
// Set: the `rom` file starts enabled (echo 1 > rom).
constexpr const char* kRomEnabledVariable = "VV_CARD_ROM_ENABLED";
// The kernel's power_state of every card ("D3hot": runtime suspended; it
// resumes when power/control is "on").
constexpr const char* kPowerStateVariable = "VV_CARD_POWER_STATE";
// Set: the card's PM status register says D3hot while the kernel says D0
// (put there behind the kernel's back).
constexpr const char* kD3BehindVariable = "VV_CARD_D3_BEHIND";

// A diskette mounted as the program writes its drive: when the program
// first opens the node in kMountTriggerVariable for writing, the device in
// kMountSourceVariable is mounted on kMountPointVariable (ext2) just before,
// as another program might between its look at /proc/mounts and its open.
constexpr const char* kMountTriggerVariable = "VV_CARD_MOUNT_TRIGGER";
constexpr const char* kMountSourceVariable = "VV_CARD_MOUNT_SOURCE";
constexpr const char* kMountPointVariable = "VV_CARD_MOUNT_POINT";

}  // namespace vv::test::bench_env
