// RestartDevice on a system without SetupAPI: no device there has a Windows instance ID.
#include "tools/devcon_device.h"
#include "tools/devcon_report.h"

namespace kvtools {

int RestartDevice(const std::string& program, const std::string& instance_id, std::ostream& out,
                  std::ostream& err) {
  err << program << ": no emulated station in use ($KVL_SIM or ./sim), and this system has no "
      << "device " << instance_id << "\n";
  return ReportNotFound(out);
}

}  // namespace kvtools
