// The content parser shared by the media: walks an image of chip content, turns every record
// it recognises into its configuration item in the medium's NIC table, derives the items
// that follow from others (DOCKING, SELF_POWER and MAC_CLONE from SW_FEATURE; LINK_CAPA from
// the PHY values), and compares the content's versions with the tool's. Content it does not
// recognise is refused, or repaired record by record with /rec (or /testmode), through the
// medium's repair. What differs per medium (texts, codes, the medium's own records) comes in
// a ContentParserMedium; SetEepromTableFromNic is the EEPROM's.
#ifndef PATCH_AUTOLOAD_CONTENT_PARSER_H
#define PATCH_AUTOLOAD_CONTENT_PARSER_H

#include <cstdint>
#include <functional>
#include <span>

#include "patch/autoload/content_items.h"
#include "patch/autoload/version_record.h"
#include "patch/base/config_item.h"
#include "patch/base/io_request.h"

// The parse result for PHY values that give no link capability (no name among the codes).
inline constexpr uint32_t kLinkCapabilityParseError = 115;

struct ContentParserMedium {
  const char* positionPrefix;     // "EEPROM(%04X) =", before the record bytes with /swinfo
  const char* notRecognised;      // "The content of Eeprom is not recongized!!!\n"
  const char* errorPosition;      // "EEPROM(%04X) = 0x%02X\n"
  uint32_t configResult;          // E_PG_EEPROM_CONFIG
  const char* gbcrError;          // "Parsing EEPROM_GPHY_GBCR Error!!!\n"
  const char* linkCapaError;      // "Parsing EEPROM_LINK_CAPA Error!!!\n"
  const char* flowCtrlError;      // "Parsing EEPROM_GPHY_FLOW_CTRL Error!!!\n"
  uint32_t linkCapabilityResult;  // kLinkCapabilityParseError
  const char* cfgNewerConsole;    // format with two %4.4d
  const char* cfgNewerLog;
  const char* pgNewerConsole;  // format with four %d
  const char* pgNewerLog;
  const char* skipVersionCheck;  // "Skip PG Configuration version check from EEPROM!!!\n"
  uint32_t versionNewerResult;   // E_PG_EEPROM_VERSION_NEWER
  bool nchkctStepsOver;          // /nchkct steps over records it does not recognise
  bool testModeRepairs;          // /testmode repairs as /rec does
  const char* dashTrace;         // the DASH OCP trace with /swinfo; null: the common text
  // Records only this medium knows (or null): Item, Accepted or NotRecognised.
  RecordMeaning (*decodeOwn)(const IoRequest& context, const DecodedRecord& record,
                             const ItemTable& nic);
};

// Where the records of an image lie: from `first` while the position is below `end`.
struct ParsedArea {
  uint32_t first = 0;
  uint32_t end = 0;
};

// Repairs the record of `size` bytes at `position` on the medium (and in the image):
// 0 or a PgResult code.
using RecordRepair = std::function<uint32_t(uint32_t position, uint32_t size)>;

// Parses `image` into `nic` (which the caller has marked empty, and may have given a node
// ID). Fills `version` and `versionFound` from the version record. 0 or a PgResult code.
uint32_t ParseContent(IoRequest* context, const ContentParserMedium& medium,
                      std::span<uint8_t> image, ParsedArea area, const ItemTable& nic,
                      const RecordRepair& repair, ContentVersion& version, bool& versionFound);

// Writes `value` over the EEPROM byte at `offset`: 0 or a PgResult code.
using EepromByteSetter = std::function<uint32_t(uint16_t offset, uint8_t value)>;

const ContentParserMedium& EepromParserMedium();

// Parses EepromImage (as the EEPROM flow has just read it) into EepromNicTable and the
// content versions. A repair voids the record it does not recognise with 0x00 fillers
// through `setByte` and sets RECOVERY in EepromIoErr.
uint32_t SetEepromTableFromNic(IoRequest* context, Adapter* adapter,
                               const EepromByteSetter& setByte);

#endif  // PATCH_AUTOLOAD_CONTENT_PARSER_H
