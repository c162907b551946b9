// The faults the campaign draws from, as kvsim fault texts made from a seeded generator: each
// maker picks where and how often its fault strikes, so that one seed always gives one fault.
#ifndef TESTS_CAMPAIGN_CAMPAIGN_FAULTS_H
#define TESTS_CAMPAIGN_CAMPAIGN_FAULTS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

using CampaignRandom = std::mt19937_64;

struct FaultMaker {
  const char* name;
  std::string (*make)(CampaignRandom& random);
  bool slowInSoftwareModes;  // a wait that never ends takes minutes in the bit-banged modes
};

inline uint64_t Between(CampaignRandom& random, uint64_t first, uint64_t last) {
  return std::uniform_int_distribution<uint64_t>(first, last)(random);
}

// Spread evenly over the orders of magnitude of [1, last]: early and late events both come up.
inline uint64_t LogSpread(CampaignRandom& random, uint64_t last) {
  const double exponent =
      std::uniform_real_distribution<double>(0.0, std::log(static_cast<double>(last)))(random);
  return static_cast<uint64_t>(std::exp(exponent));
}

inline std::string Direction(CampaignRandom& random) {
  static const char* const kDirections[] = {"read", "write", "any"};
  return kDirections[Between(random, 0, 2)];
}

inline std::string CountText(CampaignRandom& random, uint64_t most) {
  const uint64_t count = Between(random, 0, most);
  return count == 0 ? "ever" : std::to_string(count);
}

inline std::string TransferOnce(CampaignRandom& random) {
  return "transfer,dir=" + Direction(random) + ",at=" + std::to_string(LogSpread(random, 20000));
}

inline std::string TransferBurst(CampaignRandom& random) {
  return "transfer,dir=" + Direction(random) + ",at=" + std::to_string(LogSpread(random, 20000)) +
         ",count=" + std::to_string(Between(random, 2, 40));
}

inline std::string TransferRandom(CampaignRandom& random) {
  static const char* const kChances[] = {"0.0002", "0.001", "0.004"};
  return "transfer,dir=" + Direction(random) + ",at=" + std::to_string(LogSpread(random, 2000)) +
         ",p=" + kChances[Between(random, 0, 2)] +
         ",seed=" + std::to_string(Between(random, 1, 1000000));
}

inline std::string Unplug(CampaignRandom& random) {
  return "unplug,after=" + std::to_string(LogSpread(random, 20000));
}

// Pages of the first 512 KB, where every image of the campaign lies.
inline std::string FlashProgram(CampaignRandom& random) {
  const uint64_t first = Between(random, 0, 0x7FF);
  const uint64_t last = first + Between(random, 0, 3);
  char pages[32];
  std::snprintf(pages, sizeof pages, "%llX-%llX", static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(last));
  return std::string("flash-program,page=") + pages + ",count=" + CountText(random, 4);
}

inline std::string FlashBusy(CampaignRandom& random) {
  return "flash-busy,at=" + std::to_string(Between(random, 1, 6));
}

inline std::string FlashStatusLost(CampaignRandom& random) {
  return "flash-status-lost,at=" + std::to_string(LogSpread(random, 3000)) +
         ",count=" + CountText(random, 3);
}

inline std::string FlashProtected(CampaignRandom&) {
  return "flash-protected";
}

// A transfer that reaches the chip but whose status is lost on the way back.
inline std::string TransferStatusLost(CampaignRandom& random) {
  return "transfer,dir=write,at=" + std::to_string(LogSpread(random, 3000)) +
         ",count=" + std::to_string(Between(random, 1, 3)) + ",lost=status";
}

inline std::string EfuseBusy(CampaignRandom& random) {
  static const char* const kCommands[] = {"read", "program", "any"};
  return std::string("efuse-busy,cmd=") + kCommands[Between(random, 0, 2)];
}

// Positions and bits in the first 64 bytes, where the records of every eFuse flow land.
inline std::string EfusePositions(CampaignRandom& random) {
  const uint64_t first = Between(random, 0, 0x3F);
  const uint64_t last = first + Between(random, 0, 2);
  char text[48];
  std::snprintf(text, sizeof text, "pos=%llX-%llX,bits=%02llX",
                static_cast<unsigned long long>(first), static_cast<unsigned long long>(last),
                static_cast<unsigned long long>(1ull << Between(random, 0, 7)));
  return text;
}

inline std::string EfuseUnburnable(CampaignRandom& random) {
  return "efuse-unburnable," + EfusePositions(random);
}

inline std::string EfuseWeak(CampaignRandom& random) {
  return "efuse-weak," + EfusePositions(random);
}

inline std::string EfuseBurnLost(CampaignRandom& random) {
  return "efuse-burn-lost,at=" + std::to_string(LogSpread(random, 200)) +
         ",count=" + CountText(random, 3);
}

// The IC code 7 calibration engine never reports done.
inline std::string CalibrationNeverEnds(CampaignRandom&) {
  return "busy,space=pla,addr=E460";
}

inline std::string EepromBusy(CampaignRandom& random) {
  return "eeprom-busy,cmd=" + Direction(random);
}

// Words of a 93C56 (128 words): mostly the first 64, where every EEPROM flow's records lie,
// sometimes the last eight with the error status and the write counter.
inline std::string EepromWords(CampaignRandom& random) {
  uint64_t first = Between(random, 0, 0x47);
  if (first >= 0x40) {
    first = 0x78 + (first - 0x40);
  }
  const uint64_t last = std::min<uint64_t>(first + Between(random, 0, 3), 0x7F);
  char text[32];
  std::snprintf(text, sizeof text, "word=%llX-%llX", static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(last));
  return text;
}

// The first writes of the words land with a bit inverted: the word reads back wrong.
inline std::string EepromWrong(CampaignRandom& random) {
  char bits[24];
  std::snprintf(bits, sizeof bits, "%04llX",
                static_cast<unsigned long long>(1ull << Between(random, 0, 15)));
  return "eeprom-wrong," + EepromWords(random) + ",count=" + CountText(random, 4) + ",bits=" + bits;
}

// The first writes of the words are lost although the command completes.
inline std::string EepromLost(CampaignRandom& random) {
  return "eeprom-lost," + EepromWords(random) + ",count=" + CountText(random, 4);
}

inline constexpr FaultMaker kTransferFaults[] = {
    {"transfer-once", TransferOnce, false},
    {"transfer-burst", TransferBurst, false},
    {"transfer-random", TransferRandom, false},
    {"unplug", Unplug, false},
};

inline constexpr FaultMaker kFlashFaults[] = {
    {"flash-program", FlashProgram, false},
    {"flash-busy", FlashBusy, true},
    {"flash-status-lost", FlashStatusLost, false},
    {"flash-protected", FlashProtected, false},
};

inline constexpr FaultMaker kEfuseFaults[] = {
    {"transfer-status-lost", TransferStatusLost, false},
    {"efuse-busy", EfuseBusy, false},
    {"efuse-unburnable", EfuseUnburnable, false},
    {"efuse-weak", EfuseWeak, false},
    {"efuse-burn-lost", EfuseBurnLost, false},
    {"calibration-never-ends", CalibrationNeverEnds, false},
};

inline constexpr FaultMaker kEepromFaults[] = {
    {"transfer-status-lost", TransferStatusLost, false},
    {"eeprom-busy", EepromBusy, false},
    {"eeprom-wrong", EepromWrong, false},
    {"eeprom-lost", EepromLost, false},
};

#endif  // TESTS_CAMPAIGN_CAMPAIGN_FAULTS_H
