/*
 * Sleeps for the given time, or, with QuickWaits set, only adds it to QuickWaitedMs.
 */
#include "patch/device/device_wait.h"

#include <chrono>
#include <thread>

void DeviceWait(const IoRequest* context, uint32_t milliseconds) {
  if (context->QuickWaits == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  } else {
    context->QuickWaitedMs += milliseconds;
  }
}
