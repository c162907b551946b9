/*
 * Turns two waveform flags into the job's transport and stores that transport's master.
 */
#include "patch/flash/spi_master.h"

FlashTransport TransportOf(const FlashTable& flash) {
  // This flag is tested first: when it is zero, FlashBufferedWaveform has no effect.
  if (flash.FlashSwWaveform == 0) {
    return FlashTransport::kHardware;
  }
  return flash.FlashBufferedWaveform != 0 ? FlashTransport::kWaveform : FlashTransport::kBitBang;
}

void SelectSpiMaster(FlashTable& flash) {
  switch (TransportOf(flash)) {
    case FlashTransport::kHardware:
      flash.Master = &CommandBufferMaster();
      return;
    case FlashTransport::kWaveform:
      flash.Master = &WaveformMaster();
      return;
    case FlashTransport::kBitBang:
      flash.Master = &BitBangMaster();
      return;
  }
}
