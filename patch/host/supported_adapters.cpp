/*
 * Holds the hardware-ID prefixes of the adapters the tool supports and looks up a driver
 * instance's ComponentId among them. DisableSelectiveSuspend uses the answer to decide whether an
 * instance may be changed, so an adapter missing from the table keeps its setting.
 */
#include "patch/host/supported_adapters.h"

#include "platform/ascii_case.h"

// usb\vid_XXXX&pid_YYYY; a driver instance's ComponentId may go on (&rev_..., &mi_...).
const std::array<std::string_view, kSupportedAdapterCount> kSupportedAdapterIds = {
    // The vendor's own adapters.
    "usb\\vid_3a7e&pid_3320",  // 10/100
    "usb\\vid_3a7e&pid_3321",
    "usb\\vid_3a7e&pid_3050",  // 10/100, reduced pin count
    "usb\\vid_3a7e&pid_3330",  // gigabit
    "usb\\vid_3a7e&pid_3331",
    "usb\\vid_3a7e&pid_3340",
    "usb\\vid_3a7e&pid_3380",
    "usb\\vid_3a7e&pid_3100",
    "usb\\vid_3a7e&pid_3360",  // 2.5G
    "usb\\vid_3a7e&pid_3361",
    "usb\\vid_3a7e&pid_3000",  // 2.5G reference design
    "usb\\vid_3a7e&pid_3480",  // DASH
    "usb\\vid_3a7e&pid_3481",
    "usb\\vid_3a7e&pid_0330",  // docking-station function
    // Partner adapters.
    "usb\\vid_2f6b&pid_0601",
    "usb\\vid_2f6b&pid_0602",
    "usb\\vid_2f6b&pid_0610",
    "usb\\vid_2f6b&pid_0625",
    "usb\\vid_31d5&pid_a101",
    "usb\\vid_31d5&pid_a102",
    "usb\\vid_31d5&pid_a125",
    "usb\\vid_31d5&pid_a1d0",
    "usb\\vid_2c91&pid_1330",
    "usb\\vid_2c91&pid_1360",
    "usb\\vid_2c91&pid_1480",
    "usb\\vid_2c91&pid_1320",
    "usb\\vid_3b19&pid_0040",
    "usb\\vid_3b19&pid_0041",
    "usb\\vid_3b19&pid_0042",
    "usb\\vid_3b19&pid_0050",
    "usb\\vid_2d4e&pid_e330",
    "usb\\vid_2d4e&pid_e360",
    "usb\\vid_2d4e&pid_e361",
    "usb\\vid_2d4e&pid_e320",
    "usb\\vid_3c72&pid_7a01",
    "usb\\vid_3c72&pid_7a02",
    "usb\\vid_3c72&pid_7a10",
    "usb\\vid_3c72&pid_7a25",
    "usb\\vid_34a8&pid_0c30",
    "usb\\vid_34a8&pid_0c31",
    "usb\\vid_34a8&pid_0c60",
    "usb\\vid_34a8&pid_0c80",
    "usb\\vid_2b57&pid_5330",
    "usb\\vid_2b57&pid_5331",
    "usb\\vid_2b57&pid_5360",
    "usb\\vid_2b57&pid_5320",
    "usb\\vid_3e13&pid_1001",
    "usb\\vid_3e13&pid_1002",
    "usb\\vid_3e13&pid_1025",
    "usb\\vid_3e13&pid_1050",
};

// Returns the matching entry, or an empty view when there is none. The view points into the
// table's string literals, so it stays valid after componentId is gone. The entries are distinct
// and equally long, so no more than one can match and their order does not matter.
std::string_view FindSupportedAdapter(std::string_view componentId) {
  for (std::string_view entry : kSupportedAdapterIds) {
    // An ID shorter than the entry cannot contain it: \"usb\\vid_3a7e&pid_333\" has 20 characters
    // against 21 and is skipped.
    if (componentId.size() >= entry.size() &&
        platform::EqualsNoCase(componentId.substr(0, entry.size()), entry)) {
      return entry;
    }
  }
  return {};
}
