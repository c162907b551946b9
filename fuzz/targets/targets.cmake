# One row per target: its harness is <name>.cpp beside this file, its seeds fuzz/corpus/<name>.
# fuzz/CMakeLists.txt reads the names from here to register the runs.
kv_fuzz_target(options_fuzz SOURCES
  patch/run/options.cpp patch/run/option_argument_handlers.cpp patch/run/option_checks.cpp
  patch/run/option_cursor.cpp patch/run/option_handlers.cpp patch/run/option_table.cpp
  patch/run/brand.cpp patch/run/hex.cpp patch/run/io_request.cpp patch/run/print.cpp
  platform/console.cpp)
kv_fuzz_target(ui_config_fuzz SOURCES
  patch/run/ui_config.cpp patch/run/io_request.cpp patch/run/print.cpp platform/console.cpp
  platform/native_path.cpp)
kv_fuzz_target(inf_file_fuzz SOURCES
  platform/inf_file.cpp platform/utf16.cpp platform/whole_file.cpp)
kv_fuzz_target(regedit_fuzz SOURCES
  platform/regedit_file.cpp)
kv_fuzz_target(registry_fuzz SOURCES
  platform/registry.cpp platform/regedit_file.cpp platform/atomic_file.cpp
  platform/host_profile.cpp platform/whole_file.cpp)
kv_fuzz_target(station_json_fuzz SOURCES
  diaglib/sim/station/station_json.cpp diaglib/sim/station/adapter_defaults.cpp
  diaglib/sim/station/adapter_rules.cpp diaglib/sim/station/text_values.cpp
  diaglib/sim/catalog/chip_catalog.cpp diaglib/sim/catalog/media_catalog.cpp
  diaglib/sim/faults/flash_faults.cpp)
kv_fuzz_target(host_profile_fuzz SOURCES
  diaglib/sim/station/host_profile.cpp diaglib/sim/station/text_values.cpp)
kv_fuzz_target(adapter_spec_fuzz SOURCES
  diaglib/sim/station/adapter_text.cpp diaglib/sim/station/adapter_defaults.cpp
  diaglib/sim/station/adapter_rules.cpp diaglib/sim/station/text_values.cpp
  diaglib/sim/catalog/chip_catalog.cpp diaglib/sim/catalog/media_catalog.cpp)
kv_fuzz_target(fault_spec_fuzz SOURCES
  diaglib/sim/faults/fault_text.cpp diaglib/sim/station/adapter_rules.cpp
  diaglib/sim/station/text_values.cpp diaglib/sim/catalog/chip_catalog.cpp
  diaglib/sim/catalog/media_catalog.cpp)
kv_fuzz_target(host_lookup_fuzz SOURCES
  platform/host_profile.cpp)
