/*
 * Reads the eFuse content into configuration items by dumping the chip and running the shared
 * content parser over the main area of the image. kEfuseParserMedium supplies the eFuse's
 * messages, result codes and its own record decoder, and a repair callback lets the parser burn
 * out a record it cannot use. SetEfuseOtpTable wraps this for callers that only look: it opens PLA
 * access, initialises the tables and holds repair off.
 */
#include "patch/efuse/efuse_nic_items.h"

#include "patch/autoload/content_parser.h"
#include "patch/autoload/record_kind.h"
#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/config_gates.h"
#include "patch/device/op_trace.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_dump.h"
#include "patch/efuse/efuse_dword_access.h"
#include "patch/efuse/efuse_writers.h"

namespace {

constexpr uint16_t kEepromEnRegister = 0xE83C;
constexpr uint8_t kEepromEnOff = 0x07;

// A PLA record at 0xE83C of one byte is EEPROM_EN.
RecordMeaning DecodeEfuseOwn(const IoRequest&, const DecodedRecord& record, const ItemTable& nic) {
  // The length is part of the test: a longer record at the same address is left as not recognised
  // by this decoder.
  if (record.kind != RecordKind::PlaAccess || record.address != kEepromEnRegister ||
      record.dataLength != 1) {
    return RecordMeaning::NotRecognised;
  }
  // A table without this item still yields Item, so the record is not refused as unknown content.
  if (ConfigItem* item = FindItem(nic, ItemId::EepromEn)) {
    // Only 0x07 means off; every other value is kept as 1, for example 0x17.
    KeepItemByte(*item, record.data[0] == kEepromEnOff ? 0 : 1);
  }
  return RecordMeaning::Item;
}

// The content tests search the log for the notRecognised text letter for letter, so a change to it
// has to be made in both places.
constexpr ContentParserMedium kEfuseParserMedium{
    .positionPrefix = "Efuse(%04X) =",
    .notRecognised = "The content of EFuse is not recongized!!!\n",
    .errorPosition = "Efuse(%04X) = 0x%02X\n",
    .configResult = E_PG_EFUSE_CONFIG,
    .gbcrError = "Parsing EFUSE_GPHY_GBCR Error!!!\n",
    .linkCapaError = "Parsing EFUSE_LINK_CAPA Error!!!\n",
    .flowCtrlError = "Parsing EFUSE_GPHY_FLOW_CTRL Error!!!\n",
    .linkCapabilityResult = E_PG_EFUSE_LINK_CAPABILITY,
    .cfgNewerConsole = "Nic CFG verion  = %4.4d,PG tool CFG verion  = %4.4d\n",
    .cfgNewerLog = "Nic CFG version = %4.4d,PG tool CFG verion  = %4.4d\n",
    .pgNewerConsole = "Nic PG verion  = %d.%d,PG Tool PG verion  = %d.%d\n",
    .pgNewerLog = "Nic PG version = %d.%d,PG Tool PG verion  = %d.%d\n",
    .skipVersionCheck = "Skip PG Configuration version check from Efuse!!!\n",
    .versionNewerResult = E_PG_EFUSE_VERSION_NEWER,
    .nchkctStepsOver = true,
    .testModeRepairs = false,
    .dashTrace = "OTP Data Type = OTP Dash OCP Access V2\n",
    .decodeOwn = DecodeEfuseOwn,
};

// Gives every failed burn the same report and result; the code of the write itself is not passed
// on.
uint32_t RecoverFail(IoRequest* context) {
  Report(context, DBG_ALWAYS, kColorRed, "Recover Fail !!!\n");
  return E_PG_EFUSE_ERASE_FAIL;
}

// Burns the record out: byte chips byte by byte, DWORD chips DWORD by DWORD in block 1 over
// the record and its padding (which must be fillers).
uint32_t RepairEfuseRecord(IoRequest* context, Adapter* adapter, uint32_t position, uint32_t size) {
  EfuseTable& efuse = context->Efuse;
  if (efuse.EfuseDwordAccess == 0) {
    for (uint32_t k = 0; k < size; ++k) {
      const auto at = static_cast<uint16_t>(position + k);
      if (EFuseWrite(context, adapter, at, 0x00) != 0) {
        return RecoverFail(context);
      }
      // The parser is working on this image during the repair, so the burnt byte has to be zero
      // there as well.
      efuse.EfuseImage[at] = 0x00;
      Report(context, DBG_ALWAYS, 0, "Recover 0x%04X to 0x00 Successfully\n", at);
    }
  } else {
    // Rounds up to whole DWORDs: a record of 5 bytes becomes 8, which leaves 3 padding bytes to
    // check.
    const uint32_t padded = (size + 3) & ~3u;
    // This check and the alignment check both come before the first write, so a refusal burns
    // nothing. Burning whole DWORDs would otherwise destroy a record that starts within the
    // padding.
    if (const uint32_t code =
            CheckEfusePaddingData(context, adapter, position + size, padded - size)) {
      return code;
    }
    if (const uint32_t code = CheckEfuseAlign(context, adapter, position, padded)) {
      return code;
    }
    for (uint32_t k = 0; k < padded; k += 4) {
      // The chip address includes the start of block 1, while the report below gives the position
      // relative to that block.
      const auto at = static_cast<uint16_t>(efuse.EfuseBlock1StartPos + position + k);
      if (EFuseWriteDword(context, adapter, at, 0) != 0) {
        return RecoverFail(context);
      }
      Report(context, DBG_ALWAYS, 0, "Recover 0x%04X to 0x00 Successfully\n", position + k);
    }
  }
  // Reached only when every write succeeded; a repair that broke off halfway leaves the flag
  // unset.
  efuse.EfuseIoErr |= EFUSE_IO_ERR_RECOVERY;
  return 0;
}

}  // namespace

void InitEfuseItemTables(IoRequest* context) {
  InitItemTable(EfuseCfgItems(context->Efuse));
  InitItemTable(EfuseNicItems(context->Efuse));
}

uint32_t CheckEfusePaddingData(IoRequest* context, Adapter* adapter, uint32_t position,
                               uint32_t count) {
  if (context->Efuse.EfuseDwordAccess == 0) {
    return 0;
  }
  for (uint32_t k = 0; k < count; ++k) {
    uint8_t value = 0;
    if (const uint32_t code =
            EFuseRead(context, adapter, static_cast<uint16_t>(position + k), value)) {
      return code;
    }
    // A filler is a byte that cannot be the header of a record. Any recognised kind means that
    // real content begins inside the padding.
    const RecordKind kind = ClassifyRecord(value, context->HwSuppOtpVer);
    if (kind != RecordKind::Unknown && kind != RecordKind::InvalidCommand) {
      Report(context, DBG_TRACE, 0,
             "#%d Check Efuse Padding Data Failed!!! type = %X, offset = %X, data = %2.2X\n",
             adapter->NicIndex, static_cast<unsigned>(kind), position + k, value);
      return E_PG_EFUSE_CHK_PADDING;
    }
  }
  return 0;
}

uint32_t SetEFuseTableFromNic(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "SetEFuseTableFromNic");
  EfuseTable& efuse = context->Efuse;
  // A failed dump returns before the table is initialised, so the items of an earlier parse are
  // then still in it.
  if (const uint32_t code = DumpEFuse(context, adapter, false, true)) {
    return code;
  }
  const ItemTable nic = EfuseNicItems(efuse);
  InitItemTable(nic);
  // Captures by reference, which is fine because ParseContent uses it only while these locals
  // exist.
  const RecordRepair repair = [&](uint32_t position, uint32_t size) {
    return RepairEfuseRecord(context, adapter, position, size);
  };
  ContentVersion version;
  bool found = false;
  const ParsedArea area{efuse.EfuseSkipByte, efuse.EfuseAutoloadEnd};
  const uint32_t result = ParseContent(context, kEfuseParserMedium, efuse.EfuseImage, area, nic,
                                       repair, version, found);
  // Stored even when the parse failed, so callers must go by the result before they rely on the
  // versions.
  efuse.NicPgMajor = version.major;
  efuse.NicPgMinor = version.minor;
  efuse.NicCfgVersion = version.cfgVersion;
  return result;
}

uint32_t SetEFuseTableFromNicWithoutRepair(IoRequest* context, Adapter* adapter) {
  // A reference to the flag itself: the parser sees 0 during the call, and the saved value is put
  // back whether the parse succeeds or not.
  uint32_t& recovery = context->Flags.Recovery;
  const uint32_t saved = recovery;
  recovery = 0;
  const uint32_t code = SetEFuseTableFromNic(context, adapter);
  recovery = saved;
  return code;
}

uint32_t SetEfuseOtpTable(IoRequest* context, Adapter* adapter) {
  PLAConfigEnable(context, adapter);
  InitEfuseItemTables(context);
  const uint32_t code = SetEFuseTableFromNicWithoutRepair(context, adapter);
  // Runs before the code is returned, so PLA access is closed after a failed parse too.
  PLAConfigDisable(context, adapter);
  return code;
}
