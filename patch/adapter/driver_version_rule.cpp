/*
 * Decides from a table whether a network driver is new enough for the programming mode and which
 * level it offers. The Windows code and one family bit select a row, and the row's tiers are tried
 * in order against the version. ApplyDriverVersion supplies these inputs from the context and
 * adapter, then stores the version and the level. The lookup and decision functions have no side
 * effects, so the rules can be tested without a device.
 */
#include "patch/adapter/driver_version_rule.h"

#include "patch/base/debug_levels.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/base/vendor_id.h"

namespace {

// Defined only for codes below 32; DriverVersionRule lets through just 2 to 7 before a row is
// searched.
constexpr uint32_t Os(uint32_t code) {
  return 1u << code;
}

// Between minVersion and levelFrom a driver passes without a level. For the 3320 family on code 6,
// 0x80007 to 0x80009 give level 0 and 0x8000A gives level 1.
constexpr DriverVersionTier AtLeast(uint32_t minVersion, uint8_t level, uint32_t levelFrom) {
  return {false, minVersion, level, levelFrom};
}

constexpr DriverVersionTier PartnerAtLeast(uint32_t minVersion, uint8_t level, uint32_t levelFrom) {
  return {true, minVersion, level, levelFrom};
}

// Any version passes; `level` is offered by every one.
constexpr DriverVersionRow AnyVersion(uint32_t osCodes, uint32_t families, uint8_t level) {
  // Minimum 0 accepts even version 0, and levelFrom 0 grants the level to it as well.
  return {osCodes, families, 1, {AtLeast(0, level, 0)}};
}

constexpr DriverVersionRow OneTier(uint32_t osCodes, uint32_t families, DriverVersionTier tier) {
  return {osCodes, families, 1, {tier}};
}

// The first tier that accepts the version decides, so the stricter and better one has to come
// first.
constexpr DriverVersionRow TwoTiers(uint32_t osCodes, uint32_t families, DriverVersionTier first,
                                    DriverVersionTier second) {
  return {osCodes, families, 2, {first, second}};
}

// Drivers above 10.0 serve every chip at level 2 on the newest systems.
constexpr DriverVersionTier kNewDriver = AtLeast(0xA0001, 2, 0xA0001);

// Each code and family pair has one row, with family 0 as the row for unknown chips. On code 7 a
// partner's 3330 adapter with 0xA0000 misses the first tier by one, passes the second and gets
// level 1; without partner status it is refused.
constexpr DriverVersionRow kDriverVersionRows[] = {
    // XP and Server 2003 class systems.
    OneTier(Os(2) | Os(3), FAMILY_3320, AtLeast(0x50005, 1, 0x50006)),
    OneTier(Os(2) | Os(3), FAMILY_3330, AtLeast(0x50001, 1, 0x50001)),
    AnyVersion(Os(2) | Os(3), FAMILY_3360, 2),
    OneTier(Os(2) | Os(3), FAMILY_3480, AtLeast(0x50005, 1, 0x50006)),
    AnyVersion(Os(2) | Os(3), 0, 0),
    // Vista class.
    OneTier(Os(4), FAMILY_3320, AtLeast(0x6000A, 1, 0x6000B)),
    OneTier(Os(4), FAMILY_3330, AtLeast(0x60001, 1, 0x60001)),
    AnyVersion(Os(4), FAMILY_3360, 2),
    OneTier(Os(4), FAMILY_3480, AtLeast(0x6000A, 1, 0x6000B)),
    AnyVersion(Os(4), 0, 0),
    // Windows 7 class.
    OneTier(Os(5), FAMILY_3320, AtLeast(0x7000A, 1, 0x7000B)),
    OneTier(Os(5), FAMILY_3330, AtLeast(0x70001, 1, 0x70001)),
    AnyVersion(Os(5), FAMILY_3360, 2),
    OneTier(Os(5), FAMILY_3480, AtLeast(0x7000A, 1, 0x7000B)),
    AnyVersion(Os(5), 0, 0),
    // Windows 8 class and later systems reporting 6.2.
    OneTier(Os(6), FAMILY_3320, AtLeast(0x80007, 1, 0x8000A)),
    OneTier(Os(6), FAMILY_3330, AtLeast(0x80001, 1, 0x80002)),
    AnyVersion(Os(6), FAMILY_3360, 2),
    OneTier(Os(6), FAMILY_3480, AtLeast(0x80007, 1, 0x8000A)),
    AnyVersion(Os(6), 0, 0),
    // Windows 10 class: older drivers are accepted only for partner adapters (and DASH).
    TwoTiers(Os(7), FAMILY_3320, kNewDriver, PartnerAtLeast(0x8000A, 1, 0x8000A)),
    TwoTiers(Os(7), FAMILY_3330, kNewDriver, PartnerAtLeast(0x80013, 1, 0x80002)),
    AnyVersion(Os(7), FAMILY_3360, 2),
    TwoTiers(Os(7), FAMILY_3480, kNewDriver, AtLeast(0x8000A, 1, 0x8000A)),
    OneTier(Os(7), 0, kNewDriver),
};

// Column order when several family bits are set.
constexpr uint32_t kFamilyOrder[] = {FAMILY_3320, FAMILY_3330, FAMILY_3360, FAMILY_3480};

// Reduces a set of bits to one, because rows are matched by equality. Bits for 3360 and 3480
// together give 3360; no known bit gives 0, which has rows of its own.
uint32_t RuleFamily(uint32_t familyBits) {
  for (uint32_t family : kFamilyOrder) {
    if ((familyBits & family) != 0) {
      return family;
    }
  }
  return 0;
}

const DriverVersionRow* FindRow(uint32_t os, uint32_t family) {
  for (const DriverVersionRow& row : kDriverVersionRows) {
    // The code is tested as a bit, since one row can serve several, but the family must be equal:
    // a mask test could never match the rows with family 0.
    if ((row.osCodes & Os(os)) != 0 && row.families == family) {
      return &row;
    }
  }
  return nullptr;
}

DriverVersionDecision Decide(const DriverVersionRow& row, bool oemPartner, uint32_t version) {
  for (uint8_t i = 0; i < row.tierCount; ++i) {
    const DriverVersionTier& tier = row.tiers[i];
    // A partner-only tier is passed over for other adapters, not counted as a failure, so a later
    // tier may still accept.
    if ((!tier.partnerOnly || oemPartner) && version >= tier.minVersion) {
      // Stops here even when the level is 0; later tiers are not searched for a better one.
      return {0, version >= tier.levelFrom ? tier.level : uint8_t{0}};
    }
  }
  return {E_PG_CHECK_DRIVER_INST, 0};
}

}  // namespace

std::span<const DriverVersionRow> DriverVersionRows() {
  return kDriverVersionRows;
}

DriverVersionDecision DriverVersionRule(uint32_t os, uint32_t familyBits, bool oemPartner,
                                        uint32_t version) {
  // Codes outside the range pass without a level, and the check also keeps the shift in Os within
  // bounds.
  if (os < kFirstCheckedOs || os > kLastCheckedOs) {
    return {0, 0};
  }
  const DriverVersionRow* row = FindRow(os, RuleFamily(familyBits));
  return row != nullptr ? Decide(*row, oemPartner, version) : DriverVersionDecision{0, 0};
}

uint32_t ApplyDriverVersion(IoRequest* context, const Adapter* adapter, uint32_t os,
                            uint32_t version) {
  // Stored before any decision, so the version is known even when it is refused or the Windows
  // code has no rule.
  context->DriverVersion = version;
  Report(context, DBG_TRACE, 0, "#%d Driver version = %x\n", adapter->NicIndex, version);
  // Repeats the rule's range check in order to report the code; the level trace below is skipped.
  if (os < kFirstCheckedOs || os > kLastCheckedOs) {
    Report(context, DBG_INFO, 0, "Unknown windows version");
    return 0;
  }
  // Both conditions are needed: a foreign USB vendor ID counts only when the profile checks OEM
  // IDs.
  const bool oemPartner =
      context->OemIdCheck != 0 && adapter->Device.UsbVendorId != kVendorUsbVendorId;
  const DriverVersionDecision decision =
      DriverVersionRule(os, context->FamilyBits, oemPartner, version);
  // A level of 0, from a refusal or a version below levelFrom, leaves the earlier value in place.
  if (decision.level != 0) {
    context->DriSuppPGModeVer = decision.level;
  }
  Report(context, DBG_TRACE, 0, "#%d DriSuppPGModeVer = %x\n", adapter->NicIndex,
         context->DriSuppPGModeVer);
  return decision.result;
}
