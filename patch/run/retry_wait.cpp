/*
 * Blocks the calling thread for RetryWaitMs milliseconds; zero returns without sleeping.
 */
#include "patch/run/retry_wait.h"

#include <chrono>
#include <thread>

void RetryWait(const IoRequest* context) {
  if (context->RetryWaitMs != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(context->RetryWaitMs));
  }
}
