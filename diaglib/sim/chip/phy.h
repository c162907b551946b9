// The gigabit PHY behind the chip: its 16-bit registers (by their OCP address) and the link,
// which is up while a cable is plugged and the PHY is not powered down.
#ifndef KVSIM_CHIP_PHY_H
#define KVSIM_CHIP_PHY_H

#include <cstdint>
#include <map>

namespace kvsim {

inline constexpr uint16_t kPhyControl = 0xA400;    // basic mode control
inline constexpr uint16_t kPhyStatus = 0xA402;     // basic mode status
inline constexpr uint16_t kPhyPowerSave = 0xA430;  // bit 2: link-down power saving
inline constexpr uint16_t kPhyControlReset = 0x8000;
inline constexpr uint16_t kPhyControlPowerDown = 0x0800;
inline constexpr uint16_t kPhyStatusLink = 0x0004;

class Phy {
 public:
  explicit Phy(bool cable_plugged);

  uint16_t Read(uint16_t reg) const;
  void Write(uint16_t reg, uint16_t value);

  bool LinkUp() const;
  bool cable_plugged() const { return cable_plugged_; }
  void set_cable_plugged(bool plugged) { cable_plugged_ = plugged; }

  void PowerOn();

 private:
  std::map<uint16_t, uint16_t> registers_;
  bool cable_plugged_;
};

}  // namespace kvsim

#endif  // KVSIM_CHIP_PHY_H
