/*
 * Checks the chip profile against values written out by hand. ProfileFields flattens a context
 * into names and printed values, and ExpectedFields builds the same kind of list from a chip case,
 * so a single loop compares whole profiles. The other tests take one concern each: what a second
 * adapter may inherit, what a reset must keep, the sizes and addresses derived per chip, the
 * refusals, and the late change for one production chip. Within a test the fixture's context lives
 * on from one Setup to the next, so later rows also run over what earlier rows left.
 */
#include "patch/adapter/chip_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "patch/base/command_codes.h"
#include "patch/base/debug_levels.h"
#include "patch/base/eeprom_table.h"
#include "patch/base/profile_values.h"
#include "patch/base/result_codes.h"
#include "tests/support/profile_test_support.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using FieldList = std::vector<std::pair<std::string, std::string>>;

// Every profile field of `context` as "name" and printed value.
struct RecordField {
  // A reference, so that the const call operators below can still append to the caller's list.
  FieldList& fields;
  // Takes the numeric fields. T is deduced from the table entry and from the context field
  // together, so a field whose type differs from its entry does not compile.
  template <typename T>
  void operator()(const char* name, const Val<T>&, const T& field) const {
    // to_string promotes small integers to int, so a uint8_t of 5 is stored as the text 5 and not
    // as a character.
    fields.emplace_back(name, std::to_string(field));
  }
  // Takes the text fields, which are fixed character arrays of differing sizes in the context; N
  // is deduced so that one overload serves them all.
  template <size_t N>
  void operator()(const char* name, const Text&, const std::array<char, N>& field) const {
    // Reads up to the first NUL, so leftover bytes behind the terminator do not count as a
    // difference. The array must hold a terminator.
    fields.emplace_back(name, std::string(field.data()));
  }
};

// The visitor wants a ProfileValues beside the context, but RecordField ignores its entries, so an
// empty one will do. Two lists made here have the same names in the same order, which is what
// allows them to be compared index by index.
FieldList ProfileFields(const IoRequest& context) {
  FieldList fields;
  const ProfileValues none{};
  VisitProfileFields(none, context, RecordField{fields});
  return fields;
}

// What a job starts from before any chip row is applied; every field not named is 0.
constexpr ProfileValues kStart{
    .MaxRegSizeRW = 4096, .FlashBlockUnit = 1, .HwSuppEeprom = 1, .AutoloadResetEnabled = 1};

// The whole profile expected for a chip: its listed values, else kStart's, else 0.
FieldList ExpectedFields(const ProfileValues& listed) {
  auto expected = CreateIoRequest(nullptr);
  // The starting values go in first, so that a value listed for the chip replaces them. KVL3480EPU
  // relies on this: it lists FlashBlockUnit and HwSuppEeprom as 0, and both start at 1.
  PutProfileValues(kStart, *expected);
  PutProfileValues(listed, *expected);
  return ProfileFields(*expected);
}

// One identity as identification would leave it in the adapter, together with the profile that
// must come out of it. The four numbers are the input; the name serves only to label a failure.
struct ChipCase {
  const char* name;
  int32_t family;
  int32_t icCode;
  int32_t product;
  uint8_t packaging;
  ProfileValues listed;  // the chip's complete profile, written out flat
};

// Rows with the same IC code show what the product and the packaging change. Under IC code 11,
// KVL3330BND in package 2 has the LAN configuration mask 25 and command 17, while the two others
// have 29 and 21; it also has no EEPROM support. A 0 has to be listed wherever the starting value
// is 1, since a missing entry means that the starting value is expected. Two rows cover incomplete
// knowledge: an IC code that does not belong to its family, and a chip with no family at all.
const ChipCase kChipCases[] = {
    {"KVL3310B",
     FAMILY_3320,
     5,
     5,
     1,
     {.ProfileFamilyCode = 1,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 1,
      .HwSuppLanCfgMask = 5,
      .HwSuppLanCfgCmd = 5,
      .HwSuppFlash = 1,
      .HwSuppFlashVer = 1,
      .HwSuppTwsi = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .EfuseSkipByte = 0x20,
      .InternalEfuseSkipByte = 8,
      .EfuseHideByte = 32,
      .HwSuppStrVer = 2,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 30,
      .HwSuppDescVer = 1,
      .HwSuppInvalidCmdPatch = 1,
      .HwSuppTypeCPatch = 1,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3050,
      .DefaultBcdDevice = 0x2000,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100 LAN",
      .ProfileFlagA = 1}},
    {"KVL3320B on KR1125A",
     FAMILY_3320,
     3,
     1,
     1,
     {.ProfileFamilyCode = 1,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 1,
      .HwSuppLanCfgMask = 5,
      .HwSuppLanCfgCmd = 5,
      .HwSuppFlash = 1,
      .HwSuppFlashVer = 1,
      .HwSuppEeprom = 0,
      .HwSuppTwsi = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .HwSuppDescVer = 1,
      .HwSuppTypeCPatch = 1,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3320,
      .DefaultBcdDevice = 0x2000,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100 LAN",
      .ProfileFlagA = 1}},
    {"KVL3320BNM",
     FAMILY_3320,
     4,
     4,
     4,
     {.ProfileFamilyCode = 1,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 1,
      .HwSuppLanCfgMask = 5,
      .HwSuppLanCfgCmd = 5,
      .HwSuppFlash = 1,
      .HwSuppFlashVer = 1,
      .HwSuppTwsi = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .HwSuppDescVer = 1,
      .HwSuppTypeCPatch = 1,
      .OemIdCheck = 1,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3320,
      .DefaultBcdDevice = 0x2000,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100 LAN",
      .ProfileFlagA = 1,
      .ProfileFlagIc4 = 1}},
    {"KVL3320BPU",
     FAMILY_3320,
     4,
     6,
     4,
     {.ProfileFamilyCode = 1,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 1,
      .HwSuppLanCfgMask = 5,
      .HwSuppLanCfgCmd = 5,
      .HwSuppFlash = 0,
      .HwSuppFlashVer = 1,
      .HwSuppTwsi = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .HwSuppDescVer = 1,
      .HwSuppTypeCPatch = 1,
      .HwSuppUsbAccess = 1,
      .UsbIdViaMailbox = 1,
      .AutoloadResetEnabled = 0,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3320,
      .DefaultBcdDevice = 0x2000,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100 LAN",
      .ProfileFlagA = 1,
      .ProfileFlagIc4 = 1}},
    {"KVL3330vA",
     FAMILY_3330,
     7,
     7,
     5,
     {.ProfileFamilyCode = 3,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 1,
      .HwSuppLanCfgMask = 5,
      .HwSuppLanCfgCmd = 5,
      .HwSuppFlash = 1,
      .HwSuppFlashVer = 1,
      .HwSuppTwsi = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .HwSuppDescVer = 1,
      .HwSuppTypeCPatch = 2,
      .HwSuppFhs = 1,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3330,
      .DefaultBcdDevice = 0x3000,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100/1000 LAN",
      .ProfileFlagD = 1,
      .ProfileFlagE = 1}},
    {"KVL3340vA",
     FAMILY_3330,
     8,
     10,
     4,
     {.ProfileFamilyCode = 3,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 1,
      .HwSuppLanCfgMask = 5,
      .HwSuppLanCfgCmd = 5,
      .HwSuppFlash = 1,
      .HwSuppFlashVer = 1,
      .HwSuppTwsi = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .HwSuppSnVer = 1,
      .SerialNumberLen = 12,
      .HwSuppDescVer = 1,
      .HwSuppSwReconnect = 1,
      .HwSuppTypeCPatch = 2,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3330,
      .DefaultBcdDevice = 0x3000,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100/1000 LAN",
      .ProfileFlagD = 1}},
    {"KVL3330AM",
     FAMILY_3330,
     8,
     9,
     4,
     {.ProfileFamilyCode = 3,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 1,
      .HwSuppLanCfgMask = 5,
      .HwSuppLanCfgCmd = 5,
      .HwSuppFlash = 1,
      .HwSuppFlashVer = 1,
      .HwSuppTwsi = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .HwSuppSnVer = 1,
      .SerialNumberLen = 12,
      .HwSuppDescVer = 1,
      .HwSuppSwReconnect = 1,
      .HwSuppTypeCPatch = 2,
      .HwSuppFss = 1,
      .OemIdCheck = 1,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3330,
      .DefaultBcdDevice = 0x3000,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100/1000 LAN",
      .ProfileFlagC = 1,
      .ProfileFlagD = 1,
      .ProfileFlagE = 1}},
    {"KVL3330AD",
     FAMILY_3330,
     8,
     11,
     4,
     {.ProfileFamilyCode = 3,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 1,
      .HwSuppLanCfgMask = 5,
      .HwSuppLanCfgCmd = 5,
      .HwSuppFlash = 1,
      .HwSuppFlashVer = 1,
      .HwSuppTwsi = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .HwSuppSnVer = 1,
      .SerialNumberLen = 12,
      .HwSuppDescVer = 1,
      .HwSuppSwReconnect = 1,
      .HwSuppTypeCPatch = 2,
      .HwSuppFss = 1,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3330,
      .DefaultBcdDevice = 0x3000,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100/1000 LAN",
      .ProfileFlagAd = 1,
      .ProfileFlagD = 1,
      .ProfileFlagE = 1}},
    {"KVL3340vB",
     FAMILY_3330,
     9,
     13,
     4,
     {.ProfileFamilyCode = 3,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 1,
      .HwSuppLanCfgMask = 5,
      .HwSuppLanCfgCmd = 5,
      .HwSuppFlash = 1,
      .HwSuppFlashVer = 2,
      .HwSuppTwsi = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .HwSuppSnVer = 2,
      .SerialNumberLen = 9,
      .HwSuppDescVer = 2,
      .HwSuppTypeCPatch = 2,
      .HwSuppFeatureVer = 1,
      .HwSuppAppleLightning = 1,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3330,
      .DefaultBcdDevice = 0x3000,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100/1000 LAN",
      .ProfileFlagD = 1}},
    {"KVL3330AMvB",
     FAMILY_3330,
     9,
     14,
     4,
     {.ProfileFamilyCode = 3,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 1,
      .HwSuppLanCfgMask = 5,
      .HwSuppLanCfgCmd = 5,
      .HwSuppFlash = 1,
      .HwSuppFlashVer = 2,
      .HwSuppTwsi = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .HwSuppSnVer = 2,
      .SerialNumberLen = 9,
      .HwSuppDescVer = 2,
      .HwSuppTypeCPatch = 2,
      .HwSuppFeatureVer = 1,
      .HwSuppAppleLightning = 1,
      .HwSuppFss = 1,
      .OemIdCheck = 1,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3330,
      .DefaultBcdDevice = 0x3000,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100/1000 LAN",
      .ProfileFlagC = 1,
      .ProfileFlagD = 1,
      .ProfileFlagE = 1}},
    {"KVL3330BvA package 5",
     FAMILY_3330,
     10,
     16,
     5,
     {.ProfileFamilyCode = 3,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 2,
      .HwSuppLanCfgMask = 29,
      .HwSuppLanCfgCmd = 21,
      .HwSuppFlash = 1,
      .HwSuppFlashVer = 3,
      .FlashExtraEnable = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .InternalEfuseSkipLastOfByte = 7,
      .GphyDirectRead = 1,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .HwSuppSnVer = 3,
      .SerialNumberLen = 12,
      .HwSuppDescVer = 2,
      .HwSuppTypeCPatch = 2,
      .HwSuppFeatureVer = 2,
      .HwSuppFss = 2,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3330,
      .DefaultBcdDevice = 0x3100,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100/1000 LAN",
      .ProfileFlagB = 1,
      .ProfileFlagD = 1}},
    {"KVL3330BND package 2",
     FAMILY_3330,
     11,
     21,
     2,
     {.ProfileFamilyCode = 3,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 2,
      .HwSuppLanCfgMask = 25,
      .HwSuppLanCfgCmd = 17,
      .HwSuppFlash = 1,
      .HwSuppFlashVer = 3,
      .FlashExtraEnable = 1,
      .HwSuppEeprom = 0,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .InternalEfuseSkipLastOfByte = 7,
      .GphyDirectRead = 1,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .HwSuppSnVer = 3,
      .SerialNumberLen = 12,
      .HwSuppDescVer = 2,
      .HwSuppTypeCPatch = 2,
      .HwSuppFeatureVer = 2,
      .HwSuppFss = 2,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3330,
      .DefaultBcdDevice = 0x3100,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100/1000 LAN",
      .ProfileFlagB = 1}},
    {"KVL3340BvB",
     FAMILY_3330,
     11,
     25,
     3,
     {.ProfileFamilyCode = 3,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 2,
      .HwSuppLanCfgMask = 29,
      .HwSuppLanCfgCmd = 21,
      .HwSuppFlash = 1,
      .HwSuppFlashVer = 3,
      .FlashExtraEnable = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .InternalEfuseSkipLastOfByte = 7,
      .GphyDirectRead = 1,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .HwSuppSnVer = 3,
      .SerialNumberLen = 12,
      .HwSuppDescVer = 2,
      .HwSuppTypeCPatch = 2,
      .HwSuppFeatureVer = 2,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3330,
      .DefaultBcdDevice = 0x3100,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100/1000 LAN",
      .ProfileFlagB = 1}},
    {"KVL3330BM",
     FAMILY_3330,
     11,
     18,
     4,
     {.ProfileFamilyCode = 3,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppLanCfgVer = 2,
      .HwSuppLanCfgMask = 29,
      .HwSuppLanCfgCmd = 21,
      .HwSuppFlash = 1,
      .HwSuppFlashVer = 3,
      .FlashExtraEnable = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .InternalEfuseSkipLastOfByte = 7,
      .GphyDirectRead = 1,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .HwSuppSnVer = 3,
      .SerialNumberLen = 12,
      .HwSuppDescVer = 2,
      .HwSuppTypeCPatch = 2,
      .HwSuppFeatureVer = 2,
      .HwSuppFss = 2,
      .OemIdCheck = 1,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3330,
      .DefaultBcdDevice = 0x3100,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100/1000 LAN",
      .ProfileFlagB = 1,
      .ProfileFlagC = 1,
      .ProfileFlagD = 1}},
    {"Gigabit chip of an unknown IC code",
     FAMILY_3330,
     13,
     0,
     0,
     {.ProfileFamilyCode = 3,
      .HwSuppOtpVer = 1,
      .HwSuppInternalEfuseVer = 1,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppFlash = 1,
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 8,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40,
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3330,
      .DefaultBcdDevice = 0x3100,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100/1000 LAN"}},
    {"KVL3480EPU",
     FAMILY_3480,
     12,
     26,
     0,
     {.ProfileFamilyCode = 2,
      .HwSuppZeroInvalidCmd = 1,
      .HwSuppFlash = 1,
      .FlashBlockUnit = 0,
      .HwSuppEeprom = 0}},
    {"KVL3360",
     FAMILY_3360,
     14,
     27,
     7,
     {.ProfileFamilyCode = 4,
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
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 0x80,
      .InternalEfuseSkipLastOfByte = 32,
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
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3360,
      .DefaultBcdDevice = 0x3000,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100/1G/2.5G LAN",
      .ProfileFlagB = 1,
      .ProfileFlagF = 1,
      .ProfileFlagG = 1}},
    {"J2500U package 8",
     FAMILY_3360,
     13,
     28,
     8,
     {.ProfileFamilyCode = 4,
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
      .EepromSkipByte = 8,
      .EepromNodeIdVer = 2,
      .InternalEfuseSkipByte = 0x80,
      .InternalEfuseSkipLastOfByte = 32,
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
      .DefaultVid = 0x3A7E,
      .DefaultPid = 0x3000,
      .DefaultBcdDevice = 0x3000,
      .DefaultManufacturer = "Korvane",
      .DefaultProduct = "USB 10/100/1G/2.5G LAN",
      .ProfileFlagB = 1,
      .ProfileFlagF = 1,
      .ProfileFlagG = 1,
      .ProfileFlagH = 1}},
    {"Chip of no known family",
     0,
     3,
     1,
     0,
     {.HwSuppEeprom = 0,
      .EepromNodeIdVer = 2,
      .HwSuppStrVer = 1,
      .MaxManufacturerLen = 22,
      .MaxProductLen = 40}},
};

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ChipProfileTest : public ProfileTest {};

TEST_F(ChipProfileTest, EveryChipGetsItsWholeProfile) {
  for (const ChipCase& c : kChipCases) {
    SCOPED_TRACE(c.name);
    // Stops the test if setup refuses the chip, because a refused chip has no complete profile to
    // compare.
    ASSERT_EQ(Setup(Chip(c.family, c.icCode, c.product, c.packaging)), 0u);
    const FieldList actual = ProfileFields(Context());
    const FieldList expected = ExpectedFields(c.listed);
    // Checked with ASSERT because the loop below indexes both lists by the length of the first.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
      // Name and value are joined into one text, so a failure shows the field by name on both
      // sides, for example HwSuppFlashVer = 2 against HwSuppFlashVer = 3. EXPECT lets the loop go
      // on and report the other differing fields of the same chip.
      EXPECT_EQ(actual[i].first + " = " + actual[i].second,
                expected[i].first + " = " + expected[i].second);
    }
  }
}

TEST_F(ChipProfileTest, IdentityAndFamilyBitsComeFromTheAdapter) {
  // The last argument is the adapter's slot in the context. Slot 3 shows that the identity is
  // taken from the adapter passed in and not from the first one.
  Adapter& adapter = Chip(FAMILY_3330, 11, 22, 4, 3);
  // Chip has no parameter for the PCRID, so it is set on the returned adapter, before Setup copies
  // it into the context.
  adapter.PCRID = 0x80;
  ASSERT_EQ(Setup(adapter), 0u);
  EXPECT_EQ(Context().IcCode, 11);
  EXPECT_EQ(Context().ProductIndex, 22);
  EXPECT_EQ(Context().PCRID, 0x80u);
  EXPECT_EQ(Context().ChipPackagingVer, 4);
  // Compared as a whole value and not as a bit test, so a stray second family bit would fail too.
  EXPECT_EQ(Context().FamilyBits, static_cast<uint32_t>(FAMILY_3330));
}

// A serial run over several adapters must not mix their profiles.
TEST_F(ChipProfileTest, NextAdapterStartsFromAFreshProfile) {
  // The first job uses KVL3320BPU because its profile is far from that of the second chip: it sets
  // HwSuppTwsi and UsbIdViaMailbox, which the second does not, and switches AutoloadResetEnabled
  // off, which the second needs on.
  ASSERT_EQ(Setup(Chip(FAMILY_3320, 4, 6, 4, 0)), 0u);
  Context().MaxRegSizeRW = 64;  // the old-driver fallback of the first job
  // From here on the context is given the traces of a finished job. Each value differs from what
  // the reset writes, so a field that the reset forgot would show up below.
  Context().DeviceLost = 1;
  Context().DriSuppPGModeVer = 2;
  Context().Flash.FlashDetected = 1;
  // The reset value is 1, so it takes a 0 here to show that the reset really writes it.
  Context().Flash.FlashBufToggle = 0;
  ASSERT_EQ(Setup(Chip(FAMILY_3330, 10, 16, 5, 1)), 0u);

  auto fresh = CreateIoRequest(nullptr);
  // Copies the second adapter into the same slot of a new context; `same` refers to that copy. The
  // new context has never seen the first chip and so serves as the yardstick.
  Adapter& same = fresh->Adapters[1] = Context().Adapters[1];
  uint32_t result = 0;
  {
    // The capture lives in its own block, so that it has ended before the assertions print
    // anything.
    StdoutCapture quiet;
    result = SetupChipProfile(fresh.get(), &same);
  }
  ASSERT_EQ(result, 0u);
  // The main check: after two jobs the profile must equal that of a context which ran the second
  // job alone. The lines after it name single values, several of them kept for the job rather than
  // looked up for the chip.
  EXPECT_EQ(ProfileFields(Context()), ProfileFields(*fresh));
  EXPECT_EQ(Context().FamilyBits, static_cast<uint32_t>(FAMILY_3330));
  // The first chip set this to 1 and the second has no entry for it, so 0 can only come from the
  // reset.
  EXPECT_EQ(Context().Eeprom.HwSuppTwsi, 0u);
  EXPECT_EQ(Context().MaxRegSizeRW, kMaxRegSize);
  EXPECT_EQ(Context().DeviceLost, 0u);
  EXPECT_EQ(Context().DriSuppPGModeVer, 0);
  EXPECT_EQ(Context().Flash.FlashDetected, 0);
  EXPECT_EQ(Context().Flash.FlashBufToggle, 1);
  // The register map is compared by itself because it is computed after the profile rows and is
  // not part of the field list.
  EXPECT_EQ(Context().RegMap, fresh->RegMap);
}

// Each row brings a context into some state, resets it and looks at what is left. Some rows expect
// a setting to survive because an option made it, the others expect a leftover to vanish because
// no option stands behind it.
TEST_F(ChipProfileTest, ResetKeepsWhatTheOptionsSet) {
  struct Case {
    const char* name;
    // Plain function pointers are enough, since none of the lambdas in the table captures
    // anything.
    void (*options)(IoRequest&);
    void (*check)(const IoRequest&);
  };
  // The rows come in contrasting groups. An EEPROM type survives when EepromTypeGiven is set and
  // falls back to EEPROM_NONE when it is not. A LAN configuration value goes to the set field or
  // to the clear field depending on LanCfgClear, and all three fields become 0 when the option is
  // absent.
  const Case cases[] = {
      {"/swwf", [](IoRequest& c) { c.Flash.FlashSwWaveform = 1; },
       [](const IoRequest& c) {
         EXPECT_EQ(c.Flash.FlashSwWaveform, 1);
         EXPECT_EQ(c.Flash.FlashBufferedWaveform, 1);
       }},
      {"/legacywf",
       [](IoRequest& c) {
         c.Flash.FlashSwWaveform = 1;
         // /legacywf differs from /swwf in this one flag, so the reset must leave both waveform
         // fields alone.
         c.Flash.FlashBufferedWaveform = 0;
       },
       [](const IoRequest& c) {
         EXPECT_EQ(c.Flash.FlashSwWaveform, 1);
         EXPECT_EQ(c.Flash.FlashBufferedWaveform, 0);
       }},
      {"/fhsize and /wrs",
       [](IoRequest& c) {
         // Arguments of the flash command itself. ResetFlashState clears the detected sizes and
         // counts around them but must not touch these.
         c.Flash.FlashSizeKB = 2048;
         c.Flash.FlashSizeGiven = 1;
         c.Flash.FlashSectorNumber = 7;
       },
       [](const IoRequest& c) {
         EXPECT_EQ(c.Flash.FlashSizeKB, 2048u);
         EXPECT_EQ(c.Flash.FlashSizeGiven, 1u);
         EXPECT_EQ(c.Flash.FlashSectorNumber, 7u);
       }},
      {"/93c56",
       [](IoRequest& c) {
         c.Eeprom.EepromType = EEPROM_93C56;
         // This flag, not the type itself, is what makes the reset keep the type.
         c.Eeprom.EepromTypeGiven = 1;
       },
       [](const IoRequest& c) { EXPECT_EQ(c.Eeprom.EepromType, EEPROM_93C56); }},
      {"EEPROM type found by an earlier job",
       [](IoRequest& c) { c.Eeprom.EepromType = EEPROM_93C66; },
       [](const IoRequest& c) { EXPECT_EQ(c.Eeprom.EepromType, EEPROM_NONE); }},
      {"/lancfg 4",
       [](IoRequest& c) {
         c.Flags.LanCfgGiven = 1;
         c.Values.LanCfgValue = 4;
         // A leftover in the clear field, which a set request must not keep; otherwise the job
         // would set bit 4 and clear the bits of 9 as well.
         c.LanCfgClrVal = 9;
       },
       [](const IoRequest& c) {
         EXPECT_EQ(c.LanCfgVal, 4u);
         EXPECT_EQ(c.LanCfgClrVal, 0u);
         EXPECT_EQ(c.LanCfgCmdVal, 4u);
       }},
      {"/lancfg 80000001",
       [](IoRequest& c) {
         c.Flags.LanCfgGiven = 1;
         c.Flags.LanCfgClear = 1;
         // Bit 31 of the argument has become the LanCfgClear flag, so just the remaining 1 is
         // stored as the value.
         c.Values.LanCfgValue = 1;
         // The reverse of the row above: a leftover in the set field, which a clear request must
         // zero.
         c.LanCfgVal = 9;
       },
       [](const IoRequest& c) {
         EXPECT_EQ(c.LanCfgVal, 0u);
         EXPECT_EQ(c.LanCfgClrVal, 1u);
         EXPECT_EQ(c.LanCfgCmdVal, 1u);
       }},
      {"no /lancfg",
       [](IoRequest& c) {
         // LanCfgGiven stays 0 here, so ResetLanCfg zeroes the three fields and returns before it
         // looks at the option's value.
         c.LanCfgVal = 4;
         c.LanCfgClrVal = 4;
         c.LanCfgCmdVal = 4;
       },
       [](const IoRequest& c) {
         EXPECT_EQ(c.LanCfgVal, 0u);
         EXPECT_EQ(c.LanCfgClrVal, 0u);
         EXPECT_EQ(c.LanCfgCmdVal, 0u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new context for every row, so that the options of one row cannot reach the next.
    auto context = CreateIoRequest(nullptr);
    context->Flash.FlashBufferedWaveform = 1;  // as the parser leaves it
    // Runs after the default above, because /legacywf has to be able to switch the buffered
    // waveform off again.
    c.options(*context);
    // Planted for every row, whatever its option: a reset must drop the file name of the previous
    // chip, since a refused adapter would otherwise keep it.
    context->CfgFileName = "stale.cfg";
    ResetChipProfile(context.get());
    c.check(*context);
    EXPECT_EQ(context->CfgFileName, nullptr);
  }
}

TEST_F(ChipProfileTest, TransferSizesFollowTheFlashTransport) {
  struct Case {
    int32_t swWaveform;
    uint32_t writeSize;
    uint32_t readSize;
  };
  // The hardware transport writes 8192 bytes and reads 512 at a time, while the software waveform
  // uses 64 in both directions.
  const Case cases[] = {{0, 8192, 512}, {1, 64, 64}};
  for (const Case& c : cases) {
    // Set before Setup, because the sizes are worked out there. The same chip is used both times,
    // so the transport mode is the one thing that changes.
    Context().Flash.FlashSwWaveform = c.swWaveform;
    ASSERT_EQ(Setup(Chip(FAMILY_3330, 7, 7, 5)), 0u);
    EXPECT_EQ(Context().Flash.MaxFlashWrSize, c.writeSize) << c.swWaveform;
    EXPECT_EQ(Context().Flash.MaxFlashRdSize, c.readSize) << c.swWaveform;
  }
}

// Covers the values computed from the finished profile rather than listed in it: the register map,
// the two flash command buffers and the two eFuse sizes. The row names tell which version number
// decides the difference.
TEST_F(ChipProfileTest, RegisterMapAndEfuseGeometryPerChip) {
  using Map = std::array<uint16_t, 9>;
  struct Case {
    const char* name;
    int32_t family, icCode, product;
    Map regMap;
    uint16_t bufA, bufB;
    uint32_t autoloadEnd, totalSize;
  };
  // The sixth map entry follows the serial number version in the 3330 rows: 0 without one, 0xC026
  // for version 1 and 0xC4B8 for versions 2 and 3. The eFuse sizes are 186 and 256 where the OTP
  // and internal eFuse versions are 1, and 460 and 1024 for KVL3360, where both are 2. The last
  // two rows have no OTP support, so their sizes stay 0; the chip without a family still gets a
  // partly filled map, because map and sizes are computed separately.
  const Case cases[] = {
      {"KVL3320B", FAMILY_3320, 4, 1,
       Map{0xC050, 0xC052, 0xC054, 0xC100, 0xC0DC, 0, 0xD801, 0xC2E5, 0xE818}, 0x6000, 0x7000, 186,
       256},
      {"KVL3330vA: UTF-16 strings, no serial number", FAMILY_3330, 7, 7,
       Map{0xC050, 0xC052, 0xC054, 0xC100, 0xC0DC, 0, 0xD80A, 0xCFDB, 0xE818}, 0x6000, 0x7000, 186,
       256},
      {"KVL3330vB: serial number version 1", FAMILY_3330, 8, 8,
       Map{0xC050, 0xC052, 0xC054, 0xC100, 0xC0DC, 0xC026, 0xD80A, 0xCFDB, 0xE818}, 0x6000, 0x7000,
       186, 256},
      {"KVL3330vC: compact strings, serial number version 2", FAMILY_3330, 9, 12,
       Map{0xC050, 0xC052, 0xC054, 0xC428, 0xC3F8, 0xC4B8, 0xD80A, 0xCFDB, 0xE818}, 0x6000, 0x7000,
       186, 256},
      {"KVL3330BvB: serial number version 3", FAMILY_3330, 11, 17,
       Map{0xC050, 0xC052, 0xC054, 0xC428, 0xC3F8, 0xC4B8, 0xD80A, 0xCFDB, 0xE818}, 0x6000, 0x7000,
       186, 256},
      {"KVL3360", FAMILY_3360, 14, 27,
       Map{0xC008, 0xC00A, 0xC00C, 0xC430, 0xC400, 0xC4C0, 0xD80A, 0xCFDB, 0xD3A0}, 0x2000, 0x3000,
       460, 1024},
      {"KVL3480EPU", FAMILY_3480, 12, 26, Map{}, 0, 0, 0, 0},
      {"no known family", 0, 3, 1, Map{0xC008, 0xC00A, 0xC00C, 0xC430, 0xC400, 0, 0, 0, 0xD3A0},
       0x2000, 0x3000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Setup(Chip(c.family, c.icCode, c.product, 4)), 0u);
    // Compares all nine addresses at once, including the zeros that mark an entry the chip does
    // not have.
    EXPECT_EQ(Context().RegMap, c.regMap);
    EXPECT_EQ(Context().FlashCmdBufA, c.bufA);
    EXPECT_EQ(Context().FlashCmdBufB, c.bufB);
    EXPECT_EQ(Context().Efuse.EfuseAutoloadEnd, c.autoloadEnd);
    EXPECT_EQ(Context().Efuse.EfuseTotalSize, c.totalSize);
  }
}

// The family is given and the IC code is 0, which shows that the IC code alone decides whether an
// adapter counts as identified.
TEST_F(ChipProfileTest, UnidentifiedAdapterIsRefusedWithItsMessage) {
  EXPECT_EQ(Setup(Chip(FAMILY_3330, 0, 0)), E_PG_NOT_SUPPORT_NIC);
  EXPECT_EQ(Console(), "Unknown USB NIC or bcdDevice !!!\n");
  // The same text must reach the log and the console, and the red colour must not leave extra
  // characters in either.
  EXPECT_EQ(Log(), "Unknown USB NIC or bcdDevice !!!\n");
  EXPECT_EQ(Context().IcCode, 0);
  // The adapter does have a family, but the refusal comes before TakeIdentity, so none of it may
  // appear in the context.
  EXPECT_EQ(Context().FamilyBits, 0u);
}

TEST_F(ChipProfileTest, FamilyFiltersAndSptoolRefuseOtherChips) {
  struct Case {
    const char* name;
    uint32_t nicFilter;
    uint32_t sptool;
    int32_t family, icCode, product;
    uint32_t result;
  };
  // A filter holding both family bits accepts a chip of either family. The /sptool rows test both
  // edges of the accepted range: IC codes 6 and 9 are taken, 5 and 10 are refused. A filter of 0
  // in those rows keeps the family check out of the way.
  const Case cases[] = {
      {"/nic3330 refuses a 3320-family chip", FAMILY_3330, 0, FAMILY_3320, 4, 1,
       E_PG_NOT_SUPPORT_NIC},
      {"/nic3330 takes a gigabit chip", FAMILY_3330, 0, FAMILY_3330, 11, 17, 0},
      {"/nic3320 refuses a 3360-family chip", FAMILY_3320, 0, FAMILY_3360, 14, 27,
       E_PG_NOT_SUPPORT_NIC},
      {"/nic3320 and /nic3330 take either", FAMILY_3320 | FAMILY_3330, 0, FAMILY_3320, 5, 5, 0},
      {"/sptool refuses a 3360-family chip", 0, 1, FAMILY_3360, 14, 27, E_PG_NOT_SUPPORT_NIC},
      {"/sptool refuses a 3330BvA", 0, 1, FAMILY_3330, 10, 16, E_PG_NOT_SUPPORT_NIC},
      {"/sptool refuses a 3310B", 0, 1, FAMILY_3320, 5, 5, E_PG_NOT_SUPPORT_NIC},
      {"/sptool takes a 3330vA", 0, 1, FAMILY_3330, 6, 7, 0},
      {"/sptool takes a 3330vC", 0, 1, FAMILY_3330, 9, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written for every row, since the context is shared and a profile reset leaves the options
    // alone; a filter from an earlier row would otherwise still apply.
    Context().NicFilter = c.nicFilter;
    Context().Flags.Sptool = c.sptool;
    Context().PgTarget = PG_TARGET_EFUSE;
    EXPECT_EQ(Setup(Chip(c.family, c.icCode, c.product, 4)), c.result);
    // A refused chip gets no file names and no chip line.
    EXPECT_EQ(Context().CfgFileName == nullptr, c.result != 0);
    // The filter and /sptool refusals return a code without printing, so the console must be
    // empty, while an accepted chip prints its line. This needs Console to hold the output of the
    // latest Setup alone, because refused rows come after accepted ones.
    EXPECT_EQ(Console().empty(), c.result != 0);
  }
}

// The change must hit exactly one kind of chip, so the other rows each miss one condition, and
// their values must be the ones the profile rows gave.
TEST_F(ChipProfileTest, ModifyHwParaByChipHidesTheFactoryAreaOfProduction3330BvA) {
  struct Case {
    const char* name;
    int32_t family, icCode, product;
    uint32_t engineeringSample;
    uint16_t skip, hide;
  };
  // The engineering sample has the same IC code as the production chip and differs in its flag.
  // KVL3330BvB fails on the IC code. KVL3310B brings 32 in both fields from its own profile, which
  // shows that the function leaves other chips' values standing and does not zero them.
  const Case cases[] = {
      {"production KVL3330BvA", FAMILY_3330, 10, 16, 0, 48, 48},
      {"engineering sample", FAMILY_3330, 10, 16, 1, 0, 0},
      {"KVL3330BvB", FAMILY_3330, 11, 17, 0, 0, 0},
      {"KVL3310B", FAMILY_3320, 5, 5, 0, 0x20, 32},
  };
  // The two lines compared at the end are trace messages and would not be captured at a lower
  // message level.
  Context().DbgMsgLevel |= DBG_TRACE;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Slot 2 is what makes the expected trace lines begin with #2.
    Adapter& adapter = Chip(c.family, c.icCode, c.product, 5, 2);
    ASSERT_EQ(Setup(adapter), 0u);
    // Set after Setup and before the call that tests it, the same order in which a job needs it.
    Context().EngineeringSample = c.engineeringSample;
    std::string traces;
    uint32_t result = 0;
    {
      StdoutCapture capture;
      result = ModifyHwParaByChip(&Context(), &adapter);
      // Has to be read while the capture still exists, hence the variable declared outside the
      // block.
      traces = capture.Text();
    }
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(Context().Efuse.EfuseSkipByte, c.skip);
    EXPECT_EQ(Context().Efuse.EfuseHideByte, c.hide);
    // The start and end lines are expected for all rows, whether or not the chip was changed, and
    // nothing may be printed between them.
    EXPECT_EQ(traces, "#2 ModifyHwParaByChip ====>\n#2 <==== ModifyHwParaByChip\n");
  }
}

}  // namespace KV_UNITY_ID
