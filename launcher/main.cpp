/*
 * Builds the application object, calls InitInstance and then returns 0.
 */
#include "launcher/upgrade_app.h"

int main(int argc, char** argv) {
  tarnwick::CUpgradeApp app(argc, argv);
  app.InitInstance();
  return 0;
}
