/*
 * Checks which eFuse records ClearEepromConflictParaInEfuse voids and which it keeps. Each case
 * lays its records into the simulated eFuse, sets ECM_FLOW_CTRL in the EEPROM configuration or
 * leaves it out, runs the call and reads the fuses back. A voided record must be all 0x00 and a
 * kept one unchanged byte for byte.
 */
#include "patch/flows/eeprom_efuse_conflict.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "patch/base/eeprom_items.h"
#include "patch/base/result_codes.h"
#include "patch/device/config_gates.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

// Records in the eFuse of a KVL3330AM (IcCode 8, byte access), one after the other from 0.
const Bytes kEcmPatch = {0x41, 0xCF, 0xF4, 0x12, 0x34};  // USB 0xCFF4, two bytes
const Bytes kEcmFlow = {0x40, 0xCF, 0xEE, 0x01};         // ECM_FLOW_CTRL on
const Bytes kU2SuspendPhy = {0x40, 0xB4, 0x1E, 0x02};    // DISABLE_U2SUSPHY
const Bytes kEepromOff = {0x20, 0xE8, 0x3C, 0x07};       // EEPROM_EN off
const Bytes kUnrelated = {0x40, 0xC0, 0xC9, 0x00};

struct ConflictCase {
  const char* name;
  std::vector<Bytes> records;
  int ecmFlowControl;        // the EEPROM configuration's ECM_FLOW_CTRL: -1 absent
  // Runs parallel to `records` and must have the same number of entries.
  std::vector<bool> voided;  // per record
};

void PrintTo(const ConflictCase& c, std::ostream* out) {
  *out << c.name;
}

class ConflictInEfuse : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(ConflictInEfuse, VoidsWhatTheEepromNowCarriesAndKeepsTheRest) {
  const ConflictCase& c = GetParam();
  EepromNic nic("chip=KVL3330AM,eeprom=93c56", PG_TARGET_EEPROM);
  Bytes content;
  std::vector<size_t> starts;
  // Notes where each record begins, for the check at the end: lengths 5, 4 and 4 give starts 0, 5
  // and 9.
  for (const Bytes& r : c.records) {
    starts.push_back(content.size());
    content.insert(content.end(), r.begin(), r.end());
  }
  nic.sim().WithMedia([&](kvsim::AdapterMedia& m) {
    std::copy(content.begin(), content.end(), m[kvsim::Medium::kEfuse].bytes().begin());
    return 0;
  });
  IoRequest* context = nic.context();
  // The configuration is set up by hand, as no EEPROM write runs here. A value of -1 stores
  // nothing, so ECM_FLOW_CTRL stays absent.
  InitItemTable(EepromCfgItems(context->Eeprom));
  if (c.ecmFlowControl >= 0) {
    KeepItemByte(*FindItem(EepromCfgItems(context->Eeprom), ItemId::EcmFlowCtrl),
                 static_cast<uint8_t>(c.ecmFlowControl));
  }
  uint32_t result = 0;
  {
    StdoutCapture quiet;
    // The call expects PLA configuration access to be enabled already, so the test opens and
    // closes it around the call.
    PLAConfigEnable(context, nic.adapter());
    result = ClearEepromConflictParaInEfuse(context, nic.adapter());
    PLAConfigDisable(context, nic.adapter());
  }
  EXPECT_EQ(result, 0u) << nic.Log();
  // Returns a copy, so the comparison below works outside the media callback.
  const Bytes fuses = nic.sim().WithMedia([](kvsim::AdapterMedia& m) {
    std::span<uint8_t> b = m[kvsim::Medium::kEfuse].bytes();
    return Bytes(b.begin(), b.end());
  });
  for (size_t i = 0; i < c.records.size(); ++i) {
    const Bytes held(fuses.begin() + static_cast<long>(starts[i]),
                     fuses.begin() + static_cast<long>(starts[i] + c.records[i].size()));
    EXPECT_EQ(held, c.voided[i] ? Bytes(c.records[i].size(), 0x00) : c.records[i])
        << "record " << i;
  }
}

// The first two cases differ only in the ECM_FLOW_CTRL value, which decides the fate of the patch
// record. Case names become part of the test names, so GoogleTest needs them unique and made of
// ASCII letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Items, ConflictInEfuse,
    ::testing::Values(
        // ECM flow control turned off by the EEPROM: its patch goes too.
        ConflictCase{
            "EcmFlowControlOff", {kEcmPatch, kEcmFlow, kUnrelated}, 0, {true, true, false}},
        ConflictCase{
            "EcmFlowControlOn", {kEcmPatch, kEcmFlow, kUnrelated}, 1, {false, true, false}},
        ConflictCase{
            "HeldItemWhateverTheEepromSays", {kU2SuspendPhy, kUnrelated}, -1, {true, false}},
        ConflictCase{"EepromDisabledInTheEfuse", {kEepromOff, kUnrelated}, -1, {true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
