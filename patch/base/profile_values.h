// A partial chip profile: the values one row of the profile table sets. A field a row does
// not name keeps what the reset or an earlier row gave it. VisitProfileFields pairs every
// field with its place in the run context, so applying, resetting and listing a profile
// all work from that one list.
#ifndef PATCH_BASE_PROFILE_VALUES_H
#define PATCH_BASE_PROFILE_VALUES_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "patch/base/io_request.h"

// One integer value of a row, or "not set". Built only from constants: a value that does
// not fit its field stops the build.
template <typename T>
struct Val {
  // Kept apart from the value because 0 is a legal setting: a row that names a field with 0
  // overwrites it, while a row that leaves it out does not.
  bool given = false;
  T value{};

  constexpr Val() = default;
  // Not explicit, so a row can write a plain number for a field. The parameter is wider than the
  // field types used below, which lets the range check see the number before it is narrowed.
  consteval Val(long long v) : given(true), value(static_cast<T>(v)) {
    // Tests v and not the narrowed value, which would always fit. For uint8_t, 300 narrows to 44
    // but is refused because 300 exceeds 255, and -1 is refused because it is below 0.
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
      // A throw cannot be part of a constant expression, so reaching it in this consteval
      // constructor is a compile error and not a runtime exception.
      throw "profile value does not fit its field";
    }
  }
};

// One text value of a row, or "not set".
struct Text {
  // Null means "not set". The text is not copied here, only pointed to, and a pointer usable in a
  // constant expression has static storage, as a string literal does.
  const char* value = nullptr;

  constexpr Text() = default;
  consteval Text(const char* text) : value(text) {}
};

// Field order is the order rows name them in (designated initialisers). Every field
// starts as "not set".
struct ProfileValues {
  // The type in each Val must be exactly the type of the matching context field, because
  // PutProfileValue deduces one T from both. A new field also needs its line in
  // VisitProfileFields, otherwise rows could set it without any effect on the context.
  Val<int32_t> ProfileFamilyCode{};
  Val<uint16_t> MaxRegSizeRW{};
  Val<uint8_t> HwSuppOtpVer{};
  Val<uint8_t> HwSuppInternalEfuseVer{};
  Val<uint32_t> HwSuppZeroInvalidCmd{};
  Val<uint8_t> HwSuppLanCfgVer{};
  Val<uint32_t> HwSuppLanCfgMask{};
  Val<uint32_t> HwSuppLanCfgCmd{};
  // Signed fields such as this one also accept negative numbers, which the unsigned ones refuse at
  // build time.
  Val<int32_t> HwSuppFlash{};
  Val<uint8_t> HwSuppFlashVer{};
  Val<int32_t> FlashExtraEnable{};
  Val<int32_t> FlashBlockUnit{};
  Val<int32_t> HwSuppEeprom{};
  Val<uint32_t> HwSuppTwsi{};
  Val<uint8_t> HwSuppInternalEepromVer{};
  Val<uint16_t> EepromSkipByte{};
  Val<uint16_t> EepromNodeIdVer{};
  Val<uint16_t> EfuseSkipByte{};
  Val<uint16_t> InternalEfuseSkipByte{};
  Val<uint16_t> InternalEfuseSkipLastOfByte{};
  Val<uint16_t> EfuseHideByte{};
  Val<uint16_t> EfuseBlock1StartPos{};
  Val<uint32_t> EfuseDwordAccess{};
  Val<uint32_t> EfuseBackupBank{};
  Val<uint32_t> GphyDirectRead{};
  Val<uint8_t> HwSuppStrVer{};
  Val<uint8_t> MaxManufacturerLen{};
  Val<uint8_t> MaxProductLen{};
  Val<uint8_t> HwSuppSnVer{};
  Val<uint8_t> SerialNumberLen{};
  Val<uint8_t> HwSuppDescVer{};
  Val<uint8_t> HwSuppSwReconnect{};
  Val<uint8_t> HwSuppInvalidCmdPatch{};
  Val<uint8_t> HwSuppTypeCPatch{};
  Val<uint8_t> HwSuppFeatureVer{};
  Val<uint32_t> HwSuppAppleLightning{};
  Val<uint8_t> HwSuppFss{};
  Val<uint8_t> HwSuppFhs{};
  Val<uint32_t> HwSuppUsbAccess{};
  Val<uint32_t> UsbIdViaMailbox{};
  Val<uint32_t> AutoloadResetEnabled{};
  Val<uint32_t> OemIdCheck{};
  // Sixteen bits wide, so a row may give 0 to 0xFFFF and 0x10000 stops the build.
  Val<uint16_t> DefaultVid{};
  Val<uint16_t> DefaultPid{};
  Val<uint16_t> DefaultBcdDevice{};
  // Texts carry no length limit of their own. The size of the context's array decides how much is
  // kept.
  Text DefaultManufacturer{};
  Text DefaultProduct{};
  Val<uint32_t> ProfileFlagA{};
  Val<uint32_t> ProfileFlagIc4{};
  Val<uint32_t> ProfileFlagAd{};
  Val<uint32_t> ProfileFlagB{};
  Val<uint32_t> ProfileFlagC{};
  Val<uint32_t> ProfileFlagD{};
  Val<uint32_t> ProfileFlagE{};
  Val<uint32_t> ProfileFlagF{};
  Val<uint32_t> ProfileFlagG{};
  Val<uint32_t> ProfileFlagH{};
};

// Calls visit(name, rowValue, contextField) for every field of ProfileValues, in order.
template <typename Values, typename Context, typename Visit>
void VisitProfileFields(Values& values, Context& context, Visit&& visit) {
  // The name is there for visitors that list fields; PutProfileValue ignores it. Values and
  // Context are template parameters, so either side may be const when a visitor only reads it.
  visit("ProfileFamilyCode", values.ProfileFamilyCode, context.ProfileFamilyCode);
  visit("MaxRegSizeRW", values.MaxRegSizeRW, context.MaxRegSizeRW);
  visit("HwSuppOtpVer", values.HwSuppOtpVer, context.HwSuppOtpVer);
  // Some fields sit in the Efuse, Flash or Eeprom part of the context, although a row names them
  // all flat.
  visit("HwSuppInternalEfuseVer", values.HwSuppInternalEfuseVer,
        context.Efuse.HwSuppInternalEfuseVer);
  visit("HwSuppZeroInvalidCmd", values.HwSuppZeroInvalidCmd, context.HwSuppZeroInvalidCmd);
  visit("HwSuppLanCfgVer", values.HwSuppLanCfgVer, context.HwSuppLanCfgVer);
  visit("HwSuppLanCfgMask", values.HwSuppLanCfgMask, context.HwSuppLanCfgMask);
  visit("HwSuppLanCfgCmd", values.HwSuppLanCfgCmd, context.HwSuppLanCfgCmd);
  visit("HwSuppFlash", values.HwSuppFlash, context.Flash.HwSuppFlash);
  // Stored in the context itself, unlike its neighbours, which are in Flash.
  visit("HwSuppFlashVer", values.HwSuppFlashVer, context.HwSuppFlashVer);
  visit("FlashExtraEnable", values.FlashExtraEnable, context.Flash.FlashExtraEnable);
  visit("FlashBlockUnit", values.FlashBlockUnit, context.Flash.FlashBlockUnit);
  visit("HwSuppEeprom", values.HwSuppEeprom, context.Eeprom.HwSuppEeprom);
  visit("HwSuppTwsi", values.HwSuppTwsi, context.Eeprom.HwSuppTwsi);
  visit("HwSuppInternalEepromVer", values.HwSuppInternalEepromVer,
        context.Eeprom.HwSuppInternalEepromVer);
  visit("EepromSkipByte", values.EepromSkipByte, context.Eeprom.EepromSkipByte);
  visit("EepromNodeIdVer", values.EepromNodeIdVer, context.Eeprom.EepromNodeIdVer);
  visit("EfuseSkipByte", values.EfuseSkipByte, context.Efuse.EfuseSkipByte);
  visit("InternalEfuseSkipByte", values.InternalEfuseSkipByte, context.Efuse.InternalEfuseSkipByte);
  visit("InternalEfuseSkipLastOfByte", values.InternalEfuseSkipLastOfByte,
        context.Efuse.InternalEfuseSkipLastOfByte);
  visit("EfuseHideByte", values.EfuseHideByte, context.Efuse.EfuseHideByte);
  visit("EfuseBlock1StartPos", values.EfuseBlock1StartPos, context.Efuse.EfuseBlock1StartPos);
  visit("EfuseDwordAccess", values.EfuseDwordAccess, context.Efuse.EfuseDwordAccess);
  visit("EfuseBackupBank", values.EfuseBackupBank, context.Efuse.EfuseBackupBank);
  visit("GphyDirectRead", values.GphyDirectRead, context.Efuse.GphyDirectRead);
  visit("HwSuppStrVer", values.HwSuppStrVer, context.HwSuppStrVer);
  visit("MaxManufacturerLen", values.MaxManufacturerLen, context.MaxManufacturerLen);
  visit("MaxProductLen", values.MaxProductLen, context.MaxProductLen);
  visit("HwSuppSnVer", values.HwSuppSnVer, context.HwSuppSnVer);
  visit("SerialNumberLen", values.SerialNumberLen, context.SerialNumberLen);
  visit("HwSuppDescVer", values.HwSuppDescVer, context.HwSuppDescVer);
  visit("HwSuppSwReconnect", values.HwSuppSwReconnect, context.HwSuppSwReconnect);
  visit("HwSuppInvalidCmdPatch", values.HwSuppInvalidCmdPatch, context.HwSuppInvalidCmdPatch);
  visit("HwSuppTypeCPatch", values.HwSuppTypeCPatch, context.HwSuppTypeCPatch);
  visit("HwSuppFeatureVer", values.HwSuppFeatureVer, context.HwSuppFeatureVer);
  visit("HwSuppAppleLightning", values.HwSuppAppleLightning, context.HwSuppAppleLightning);
  visit("HwSuppFss", values.HwSuppFss, context.HwSuppFss);
  visit("HwSuppFhs", values.HwSuppFhs, context.HwSuppFhs);
  visit("HwSuppUsbAccess", values.HwSuppUsbAccess, context.HwSuppUsbAccess);
  visit("UsbIdViaMailbox", values.UsbIdViaMailbox, context.UsbIdViaMailbox);
  visit("AutoloadResetEnabled", values.AutoloadResetEnabled, context.AutoloadResetEnabled);
  visit("OemIdCheck", values.OemIdCheck, context.OemIdCheck);
  visit("DefaultVid", values.DefaultVid, context.DefaultVid);
  visit("DefaultPid", values.DefaultPid, context.DefaultPid);
  visit("DefaultBcdDevice", values.DefaultBcdDevice, context.DefaultBcdDevice);
  // The two texts pair a Text with a character array, so a visitor needs an overload for them
  // besides the one for Val.
  visit("DefaultManufacturer", values.DefaultManufacturer, context.DefaultManufacturer);
  visit("DefaultProduct", values.DefaultProduct, context.DefaultProduct);
  visit("ProfileFlagA", values.ProfileFlagA, context.ProfileFlagA);
  visit("ProfileFlagIc4", values.ProfileFlagIc4, context.ProfileFlagIc4);
  visit("ProfileFlagAd", values.ProfileFlagAd, context.ProfileFlagAd);
  visit("ProfileFlagB", values.ProfileFlagB, context.ProfileFlagB);
  visit("ProfileFlagC", values.ProfileFlagC, context.ProfileFlagC);
  visit("ProfileFlagD", values.ProfileFlagD, context.ProfileFlagD);
  visit("ProfileFlagE", values.ProfileFlagE, context.ProfileFlagE);
  visit("ProfileFlagF", values.ProfileFlagF, context.ProfileFlagF);
  visit("ProfileFlagG", values.ProfileFlagG, context.ProfileFlagG);
  visit("ProfileFlagH", values.ProfileFlagH, context.ProfileFlagH);
}

// Writes one row value into its field when the row sets it; texts are cut to their field.
struct PutProfileValue {
  // T is deduced from the row value and from the context field, so a pair of different integer
  // types does not compile instead of converting silently.
  template <typename T>
  void operator()(const char*, const Val<T>& from, T& to) const {
    if (from.given) {
      to = from.value;
    }
  }
  // N comes from the context's array, so a change of its size needs no change here.
  template <size_t N>
  void operator()(const char*, const Text& from, std::array<char, N>& to) const {
    if (from.value != nullptr) {
      // Clearing the whole array first removes the tail of a longer earlier text and supplies the
      // terminating zero, which the memcpy below does not copy.
      to = {};
      // At most N - 1 characters, which keeps the last byte zero. With N = 8 a text of 10
      // characters is cut to 7, and one of 3 is copied whole.
      std::memcpy(to.data(), from.value, std::min(std::strlen(from.value), N - 1));
    }
  }
};

// Writes the values `values` sets into `context`.
inline void PutProfileValues(const ProfileValues& values, IoRequest& context) {
  // Called for several rows in turn, the later row wins on each field both of them set, so the
  // order of the calls matters.
  VisitProfileFields(values, context, PutProfileValue{});
}

#endif  // PATCH_BASE_PROFILE_VALUES_H
