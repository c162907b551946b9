/*
 * Turns a chip's identity into its profile by running one ordered list of rows over a request.
 * ApplyProfileRows visits the rows once, RowMatches compares a row's keys with the request's
 * family bits, IC code, product and packaging, and PutProfileValues receives the values of each
 * row that fits. Several rows can fit one chip, from its family's common row down to a single
 * product, so the order of the list decides which value comes last. The identity fields of the
 * request must therefore be filled before the rows are applied. ProfileRows hands out the same
 * list read-only, as the table tests need it.
 */
#include "patch/base/chip_profile_table.h"

#include "patch/base/vendor_id.h"

namespace {

// The common rows of the 3320, 3330 and 3360 families share this text. It has to fit
// IoRequest::DefaultManufacturer with one byte left for the NUL, which the profile test checks.
constexpr const char* kManufacturer = "Korvane";

// The small packages (2 and below) of the KR1331 chips take no EEPROM.
bool PackagingAtMost2(const IoRequest& context) {
  // Version 0 passes as well, so the packaging has to be known before the rows are applied: a
  // field still at 0 would give a 3330 chip with IC code 10 or 11 the row that sets HwSuppEeprom
  // to 0.
  return context.ChipPackagingVer <= 2;
}

// Package 8 of the 3360 family.
bool PackagingIs8(const IoRequest& context) {
  // An exact match, unlike the test above: packaging 7 or 9 does not select the row that sets
  // ProfileFlagH.
  return context.ChipPackagingVer == 8;
}

// A refining row has to stand below the rows it refines. For a 3320 chip with IC code 3 and
// product 6, the row for codes 3 and 4 gives HwSuppFlash 1 and the product row at the end of the
// block gives 0; placed higher, that 0 would be followed by the 1. For the same reason a value to
// be switched off is written as an explicit 0. The designated initializers must follow the member
// order of ProfileValues, and Codes rejects a number outside 0-31 while compiling.
constexpr ProfileRow kProfileRows[] = {
    // 3320 family (10/100), with the 3310B and the 3320BPU.
    {.families = FAMILY_3320,
     .values = {.ProfileFamilyCode = 1,
                .MaxRegSizeRW = 4096,
                .HwSuppOtpVer = 1,
                .HwSuppInternalEfuseVer = 1,
                .HwSuppZeroInvalidCmd = 1,
                .HwSuppLanCfgVer = 1,
                .HwSuppLanCfgMask = 5,
                .HwSuppLanCfgCmd = 5,
                .HwSuppFlashVer = 1,
                .HwSuppTwsi = 1,
                .HwSuppInternalEepromVer = 0,
                .EepromSkipByte = 8,
                .EepromNodeIdVer = 2,
                .MaxManufacturerLen = 22,
                .DefaultVid = kVendorUsbVendorId,
                .DefaultBcdDevice = 0x2000,
                .DefaultManufacturer = kManufacturer,
                .DefaultProduct = "USB 10/100 LAN",
                .ProfileFlagA = 1}},
    {.families = FAMILY_3320,
     .icCodes = Codes({5}),  // KVL3310B
     .values = {.HwSuppFlash = 1,
                .EfuseSkipByte = 0x20,
                .InternalEfuseSkipByte = 8,
                .EfuseHideByte = 32,
                .HwSuppStrVer = 2,
                .MaxProductLen = 30,
                .HwSuppSnVer = 0,
                .HwSuppDescVer = 1,
                .HwSuppInvalidCmdPatch = 1,
                .HwSuppTypeCPatch = 1,
                .DefaultPid = 0x3050}},
    {.families = FAMILY_3320,
     .icCodes = Codes({3, 4}),  // KVL3320 models
     .values = {.HwSuppFlash = 1,
                .EfuseSkipByte = 0,
                .InternalEfuseSkipByte = 8,
                .EfuseHideByte = 0,
                .HwSuppStrVer = 1,
                .MaxProductLen = 40,
                .HwSuppDescVer = 1,
                .HwSuppTypeCPatch = 1,
                .DefaultPid = 0x3320}},
    {.families = FAMILY_3320, .icCodes = Codes({3}), .values = {.HwSuppEeprom = 0}},
    {.families = FAMILY_3320, .icCodes = Codes({4}), .values = {.ProfileFlagIc4 = 1}},
    {.families = FAMILY_3320,
     .icCodes = Codes({3, 4}),
     .products = Codes({3, 4}),  // KVL3320BM, KVL3320BNM
     .values = {.OemIdCheck = 1}},
    {.families = FAMILY_3320,
     .icCodes = Codes({3, 4}),
     .products = Codes({6}),  // KVL3320BPU
     .values =
         {.HwSuppFlash = 0, .HwSuppUsbAccess = 1, .UsbIdViaMailbox = 1, .AutoloadResetEnabled = 0}},

    // 3330 family (gigabit), with the 3340 and 3380 chips.
    {.families = FAMILY_3330,
     .values = {.ProfileFamilyCode = 3,
                .HwSuppOtpVer = 1,
                .HwSuppInternalEfuseVer = 1,
                .HwSuppZeroInvalidCmd = 1,
                .HwSuppFlash = 1,
                .HwSuppInternalEepromVer = 0,
                .EepromSkipByte = 8,
                .EepromNodeIdVer = 2,
                .EfuseSkipByte = 0,
                .InternalEfuseSkipByte = 8,
                .EfuseHideByte = 0,
                .HwSuppStrVer = 1,
                .MaxManufacturerLen = 22,
                .MaxProductLen = 40,
                .DefaultVid = kVendorUsbVendorId,
                .DefaultPid = 0x3330,
                .DefaultBcdDevice = 0x3100,
                .DefaultManufacturer = kManufacturer,
                .DefaultProduct = "USB 10/100/1000 LAN"}},
    {.families = FAMILY_3330, .icCodes = CodeRange(6, 9), .values = {.DefaultBcdDevice = 0x3000}},
    {.families = FAMILY_3330,
     .icCodes = Codes({6, 7}),  // KVL3330vA
     .values = {.HwSuppLanCfgVer = 1,
                .HwSuppLanCfgMask = 5,
                .HwSuppLanCfgCmd = 5,
                .HwSuppFlashVer = 1,
                .HwSuppTwsi = 1,
                .HwSuppSnVer = 0,
                .HwSuppDescVer = 1,
                .HwSuppTypeCPatch = 2,
                .HwSuppFhs = 1,
                .ProfileFlagD = 1,
                .ProfileFlagE = 1}},
    {.families = FAMILY_3330,
     .icCodes = Codes({8}),  // KVL3330vB series, KVL3340vA
     .values = {.HwSuppLanCfgVer = 1,
                .HwSuppLanCfgMask = 5,
                .HwSuppLanCfgCmd = 5,
                .HwSuppFlashVer = 1,
                .HwSuppTwsi = 1,
                .HwSuppSnVer = 1,
                .SerialNumberLen = 12,
                .HwSuppDescVer = 1,
                .HwSuppSwReconnect = 1,
                .HwSuppTypeCPatch = 2,
                .HwSuppFss = 1,
                .ProfileFlagAd = 0,
                .ProfileFlagD = 1,
                .ProfileFlagE = 1}},
    {.families = FAMILY_3330,
     .icCodes = Codes({8}),
     .products = Codes({10}),  // KVL3340vA: no forced super speed
     .values = {.HwSuppFss = 0, .ProfileFlagE = 0}},
    {.families = FAMILY_3330,
     .icCodes = Codes({8}),
     .products = Codes({11}),  // KVL3330AD
     .values = {.ProfileFlagAd = 1}},
    {.families = FAMILY_3330,
     .icCodes = Codes({8}),
     .products = Codes({9}),  // KVL3330AM
     .values = {.OemIdCheck = 1, .ProfileFlagC = 1}},
    {.families = FAMILY_3330,
     .icCodes = Codes({9}),  // KVL3330vC series, KVL3340vB
     .values = {.HwSuppLanCfgVer = 1,
                .HwSuppLanCfgMask = 5,
                .HwSuppLanCfgCmd = 5,
                .HwSuppFlashVer = 2,
                .HwSuppTwsi = 1,
                .HwSuppSnVer = 2,
                .SerialNumberLen = 9,
                .HwSuppDescVer = 2,
                .HwSuppTypeCPatch = 2,
                .HwSuppFeatureVer = 1,
                .HwSuppAppleLightning = 1,
                .HwSuppFss = 1,
                .ProfileFlagAd = 0,
                .ProfileFlagD = 1,
                .ProfileFlagE = 1}},
    {.families = FAMILY_3330,
     .icCodes = Codes({9}),
     .products = Codes({13}),  // KVL3340vB: no forced super speed
     .values = {.HwSuppFss = 0, .ProfileFlagE = 0}},
    {.families = FAMILY_3330,
     .icCodes = Codes({9}),
     .products = Codes({15}),  // KVL3330ADvB
     .values = {.ProfileFlagAd = 1}},
    {.families = FAMILY_3330,
     .icCodes = Codes({9}),
     .products = Codes({14}),  // KVL3330AMvB
     .values = {.OemIdCheck = 1, .ProfileFlagC = 1}},
    {.families = FAMILY_3330,
     .icCodes = Codes({10, 11}),  // KVL3330BvA; the 3330BvB/3380/3340BvB chips start alike
     .values = {.HwSuppLanCfgVer = 2,
                .HwSuppLanCfgMask = 29,
                .HwSuppLanCfgCmd = 21,
                .HwSuppFlashVer = 3,
                .FlashExtraEnable = 1,
                .InternalEfuseSkipLastOfByte = 7,
                .GphyDirectRead = 1,
                .HwSuppSnVer = 3,
                .SerialNumberLen = 12,
                .HwSuppDescVer = 2,
                .HwSuppTypeCPatch = 2,
                .HwSuppFeatureVer = 2,
                .HwSuppFss = 2,
                .ProfileFlagB = 1,
                .ProfileFlagD = 1}},
    {.families = FAMILY_3330,
     .icCodes = Codes({10, 11}),
     .when = PackagingAtMost2,
     .values = {.HwSuppEeprom = 0}},
    {.families = FAMILY_3330,
     .icCodes = Codes({11}),
     .products = Codes({21}),  // KVL3330BND
     .values = {.HwSuppLanCfgMask = 25, .HwSuppLanCfgCmd = 17}},
    {.families = FAMILY_3330,
     .icCodes = Codes({11}),
     .products = Codes({19, 20, 21, 23, 24, 25}),
     .values = {.ProfileFlagD = 0}},
    {.families = FAMILY_3330,
     .icCodes = Codes({11}),
     .products = Codes({25}),  // KVL3340BvB: no forced super speed
     .values = {.HwSuppFss = 0}},
    {.families = FAMILY_3330,
     .icCodes = Codes({11}),
     .products = Codes({18}),  // KVL3330BM
     .values = {.OemIdCheck = 1, .ProfileFlagC = 1}},
    {.families = FAMILY_3330,
     .icCodes = AllCodesExcept(CodeRange(6, 11)),
     .values = {.HwSuppLanCfgVer = 0,
                .HwSuppLanCfgMask = 0,
                .HwSuppLanCfgCmd = 0,
                .HwSuppTypeCPatch = 0,
                .HwSuppFeatureVer = 0}},

    // 3480 family (DASH): configuration lives in flash items, not in autoload content.
    {.families = FAMILY_3480,
     .icCodes = Codes({12}),
     .values = {.ProfileFamilyCode = 2,
                .MaxRegSizeRW = 4096,
                .HwSuppOtpVer = 0,
                .HwSuppInternalEfuseVer = 0,
                .HwSuppZeroInvalidCmd = 1,
                .HwSuppLanCfgVer = 0,
                .HwSuppLanCfgMask = 0,
                .HwSuppLanCfgCmd = 0,
                .HwSuppFlash = 1,
                .HwSuppFlashVer = 0,
                .FlashBlockUnit = 0,
                .HwSuppEeprom = 0,
                .HwSuppTwsi = 0,
                .HwSuppInternalEepromVer = 0,
                .HwSuppStrVer = 0,
                .MaxManufacturerLen = 0,
                .MaxProductLen = 0,
                .HwSuppSnVer = 0,
                .HwSuppDescVer = 0,
                .HwSuppTypeCPatch = 0}},

    // 3360 family (2.5G) and the J2500U.
    {.families = FAMILY_3360,
     .values = {.ProfileFamilyCode = 4,
                .MaxRegSizeRW = 4096,
                .HwSuppOtpVer = 2,
                .HwSuppInternalEfuseVer = 2,
                .HwSuppZeroInvalidCmd = 1,
                .HwSuppLanCfgVer = 3,
                .HwSuppLanCfgMask = 5,
                .HwSuppLanCfgCmd = 5,
                .HwSuppFlash = 1,
                .HwSuppFlashVer = 4,
                .FlashExtraEnable = 1,
                .HwSuppTwsi = 1,
                .HwSuppInternalEepromVer = 0,
                .EepromSkipByte = 8,
                .EepromNodeIdVer = 2,
                .EfuseSkipByte = 0,
                .InternalEfuseSkipByte = 0x80,
                .InternalEfuseSkipLastOfByte = 32,
                .EfuseHideByte = 0,
                .EfuseBlock1StartPos = 0x400,
                .EfuseDwordAccess = 1,
                .EfuseBackupBank = 1,
                .GphyDirectRead = 1,
                .HwSuppStrVer = 3,
                .MaxManufacturerLen = 22,
                .MaxProductLen = 46,
                .HwSuppSnVer = 3,
                .SerialNumberLen = 12,
                .HwSuppDescVer = 3,
                .HwSuppFeatureVer = 2,
                .DefaultVid = kVendorUsbVendorId,
                .DefaultPid = 0x3360,
                .DefaultBcdDevice = 0x3000,
                .DefaultManufacturer = kManufacturer,
                .DefaultProduct = "USB 10/100/1G/2.5G LAN",
                .ProfileFlagB = 1,
                .ProfileFlagF = 1,
                .ProfileFlagG = 1}},
    {.families = FAMILY_3360,
     .products = Codes({28}),  // J2500U
     .values = {.DefaultPid = 0x3000}},
    {.families = FAMILY_3360, .when = PackagingIs8, .values = {.ProfileFlagH = 1}},

    // A chip of no known family: nothing is supported beyond plain register access.
    {.families = 0,
     .values = {.MaxRegSizeRW = 4096,
                .HwSuppEeprom = 0,
                .EepromNodeIdVer = 2,
                .HwSuppStrVer = 1,
                .MaxManufacturerLen = 22,
                .MaxProductLen = 40}},
};

// Compares the family key, where 0 in a row is a key of its own and not a wildcard. The plain bit
// test at the end could not serve such a row, because any value masked with 0 gives 0.
bool FamilyMatches(uint32_t rowFamilies, uint32_t familyBits) {
  if (rowFamilies == 0) {
    // The mask makes a chip with only unknown bits fall back in the same way as a chip with no
    // bits at all. A single known bit keeps the fallback row away, so it does not mix with a
    // family's rows.
    return (familyBits & kKnownFamilies) == 0;
  }
  // One shared bit is enough. A request carrying the bits of two known families would collect the
  // rows of both, with the family lower in the table applied last, so the table counts on one
  // known family bit per chip.
  return (familyBits & rowFamilies) != 0;
}

}  // namespace

// The view stays valid for the whole run because the array is static.
std::span<const ProfileRow> ProfileRows() {
  return kProfileRows;
}

// All the keys must agree; a code set left out of a row defaults to kAnyCode and a condition left
// out to null. The 3480 row asks for IC code 12 too, so a 3480 chip with another code matches
// nothing, not even the fallback row, since its family is known.
bool RowMatches(const ProfileRow& row, const IoRequest& context) {
  // kAnyCode still means a number from 0 to 31, because CodeSet::Has rejects the rest: with
  // ProductIndex -1 not even the family's common row would match. The null test must precede the
  // call through row.when, and short-circuit evaluation runs a condition only after family, IC
  // code and product have agreed.
  return FamilyMatches(row.families, context.FamilyBits) && row.icCodes.Has(context.IcCode) &&
         row.products.Has(context.ProductIndex) && (row.when == nullptr || row.when(context));
}

// For a 3330 chip with IC code 11, product 21 and packaging 2, five rows match: the common row,
// the one for codes 10 and 11, the packaging row and two product rows. Along the way
// HwSuppLanCfgMask is given as 29 and then 25, HwSuppLanCfgCmd as 21 and then 17, and ProfileFlagD
// as 1 and then 0.
void ApplyProfileRows(IoRequest& context) {
  // There is no early exit on a match, since the first hit is usually just the common row.
  for (const ProfileRow& row : kProfileRows) {
    // The keys are read from the same context that receives the values, so a profile value must
    // not alter an identity field while the loop runs.
    if (RowMatches(row, context)) {
      PutProfileValues(row.values, context);
    }
  }
}
