// Test helper: what an adapter's storage may look like after a run, judged from the content
// before the run (`old`), after it (`now`) and after a fault-free run of the same command
// (`goal`). Each check returns an empty text when it holds, else where and how it broke.
#ifndef TESTS_CAMPAIGN_MEDIA_INVARIANTS_H
#define TESTS_CAMPAIGN_MEDIA_INVARIANTS_H

#include <cstddef>
#include <cstdio>
#include <string>

// A whole medium equal to the goal.
inline std::string SameContent(const std::string& now, const std::string& goal) {
  if (now.size() != goal.size()) {
    return "size " + std::to_string(now.size()) + " instead of " + std::to_string(goal.size());
  }
  for (size_t i = 0; i < now.size(); ++i) {
    if (now[i] != goal[i]) {
      char text[80];
      std::snprintf(text, sizeof text, "byte 0x%zX is 0x%02X instead of 0x%02X", i,
                    static_cast<unsigned char>(now[i]), static_cast<unsigned char>(goal[i]));
      return text;
    }
  }
  return "";
}

// An EEPROM equal to the goal but for its error status byte (the third byte from the end),
// where a run that mended a fault may clear more flag bits (0..3, active low) than the goal.
inline std::string SameEepromContent(const std::string& now, const std::string& goal) {
  constexpr size_t kStatusFromEnd = 3;
  if (now.size() != goal.size() || now.size() < kStatusFromEnd) {
    return SameContent(now, goal);
  }
  const size_t status = now.size() - kStatusFromEnd;
  std::string masked = now;
  const auto n = static_cast<unsigned char>(now[status]);
  const auto g = static_cast<unsigned char>(goal[status]);
  if ((n & ~g & 0xFFu) == 0 && ((n | 0x0Fu) == (g | 0x0Fu))) {
    masked[status] = goal[status];
  }
  return SameContent(masked, goal);
}

// The records an eFuse holds as the chip reads them: on DWORD chips a DWORD burnt to 0 in the
// second half (block 1) cancels the DWORD at the same place of block 0; fillers (0x00) and a
// record burnt out to fillers are stepped over. The stream ends at the first 16 blank bytes,
// before the housekeeping bytes (write count, error status) that record how the run went.
inline std::string LiveEfuseRecords(const std::string& content, bool dword) {
  const size_t size = dword ? content.size() / 2 : content.size();
  std::string records;
  size_t blanks = 0;
  for (size_t i = 0; i < size && blanks < 16; ++i) {
    const char cancel = dword ? content[i + size] : '\xFF';
    const char byte = static_cast<char>(content[i] & cancel);
    blanks = byte == '\xFF' ? blanks + 1 : 0;
    if (byte != '\0') {
      records += byte;
    }
  }
  return records;
}

// A flash part can only erase whole sectors (to 0xFF) and program bits from 1 to 0. Whatever
// a run did or where it stopped, every 256-byte page is its old self, or on its way from erased
// to the goal: no bit cleared that the goal has set.
inline std::string FlashPagesPhysical(const std::string& old, const std::string& now,
                                      const std::string& goal) {
  constexpr size_t kPage = 256;
  if (now.size() != old.size() || goal.size() != old.size()) {
    return "the flash changed its size";
  }
  for (size_t page = 0; page < now.size(); page += kPage) {
    if (now.compare(page, kPage, old, page, kPage) == 0) {
      continue;
    }
    for (size_t i = page; i < page + kPage; ++i) {
      const auto b = static_cast<unsigned char>(now[i]);
      const auto g = static_cast<unsigned char>(goal[i]);
      if ((b & g) != g) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "page 0x%zX is neither old nor erased-then-programmed: byte 0x%zX is "
                      "0x%02X, goal 0x%02X",
                      page / kPage, i, b, g);
        return text;
      }
    }
  }
  return "";
}

// eFuse cells start at 1 and burn to 0, once. No bit may go back to 1. A burn must be one the
// fault-free run makes too, or land in a byte that was blank before and lies in the area the
// run writes (from the first byte the fault-free run burns on): a record burnt out after a
// weak cell and written again further on, or the error status. Bytes that held data and that
// the run does not mean to change stay as they were.
inline std::string EfuseBurnsPhysical(const std::string& old, const std::string& now,
                                      const std::string& goal) {
  if (now.size() != old.size() || goal.size() != old.size()) {
    return "the eFuse changed its size";
  }
  size_t firstMeant = 0;
  while (firstMeant < old.size() && old[firstMeant] == goal[firstMeant]) {
    ++firstMeant;
  }
  for (size_t i = 0; i < now.size(); ++i) {
    const auto o = static_cast<unsigned char>(old[i]);
    const auto b = static_cast<unsigned char>(now[i]);
    const auto g = static_cast<unsigned char>(goal[i]);
    const unsigned burnt = o & ~b & 0xFFu;
    const unsigned meant = o & ~g & 0xFFu;
    const bool newGround = o == 0xFF && i >= firstMeant;
    char text[120];
    if ((b & ~o & 0xFFu) != 0) {
      std::snprintf(text, sizeof text, "eFuse byte 0x%zX went from 0x%02X to 0x%02X: 0 to 1", i, o,
                    b);
      return text;
    }
    if ((burnt & ~meant) != 0 && !newGround) {
      std::snprintf(text, sizeof text,
                    "eFuse byte 0x%zX burnt to 0x%02X from 0x%02X; the run meant 0x%02X", i, b, o,
                    g);
      return text;
    }
  }
  return "";
}

#endif  // TESTS_CAMPAIGN_MEDIA_INVARIANTS_H
