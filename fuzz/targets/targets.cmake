# One row per target: its harness is <name>.cpp beside this file, its seeds fuzz/corpus/<name>.
# fuzz/CMakeLists.txt reads the names from here to register the runs.

# The whole emulator, for readers that talk to the adapter while they read.
file(GLOB_RECURSE KV_EMULATOR_SOURCES RELATIVE ${KV_ROOT} CONFIGURE_DEPENDS
     ${KV_ROOT}/diaglib/sim/*.cpp)
list(FILTER KV_EMULATOR_SOURCES EXCLUDE REGEX "_test\\.cpp$|_windows\\.cpp$")
kv_fuzz_target(options_fuzz SOURCES
  patch/run/options.cpp patch/run/option_argument_handlers.cpp patch/run/option_checks.cpp
  patch/run/option_cursor.cpp patch/run/option_handlers.cpp patch/run/option_table.cpp
  patch/base/brand.cpp patch/base/hex.cpp patch/base/io_request.cpp patch/base/print.cpp
  platform/console.cpp platform/console_posix.cpp)
# The node-ID pool, which the UI configuration names and the CFG reader allocates from (never
# reached by the fuzz runs: no pool is configured, but the readers link it).
set(KV_POOL_SOURCES pool/odbc.cpp pool/pool.cpp pool/pool_run.cpp pool/connection_text.cpp
    pool/process_alive_posix.cpp)
kv_fuzz_target(ui_config_fuzz SOURCES
  patch/run/ui_config.cpp patch/base/io_request.cpp patch/base/print.cpp platform/console.cpp platform/console_posix.cpp
  platform/native_path.cpp ${KV_POOL_SOURCES})
kv_fuzz_target(inf_file_fuzz SOURCES
  platform/inf_file.cpp platform/utf16.cpp platform/whole_file_posix.cpp)
kv_fuzz_target(regedit_fuzz SOURCES
  platform/regedit_file.cpp)
kv_fuzz_target(registry_fuzz SOURCES
  platform/registry.cpp platform/registry_posix.cpp platform/regedit_file.cpp platform/atomic_file.cpp platform/atomic_file_posix.cpp platform/sync_folder_posix.cpp
  platform/host_profile.cpp platform/whole_file_posix.cpp)
kv_fuzz_target(station_json_fuzz SOURCES
  diaglib/sim/station/station_json.cpp diaglib/sim/station/adapter_defaults.cpp
  diaglib/sim/station/adapter_rules.cpp diaglib/sim/station/text_values.cpp
  diaglib/sim/catalog/chip_catalog.cpp diaglib/sim/catalog/media_catalog.cpp
  diaglib/sim/faults/flash_faults.cpp diaglib/sim/station/fault_fields.cpp)
kv_fuzz_target(host_profile_fuzz SOURCES
  diaglib/sim/station/host_profile.cpp platform/host_profile.cpp)
kv_fuzz_target(adapter_text_fuzz SOURCES
  diaglib/sim/station/adapter_text.cpp diaglib/sim/station/adapter_defaults.cpp
  diaglib/sim/station/adapter_rules.cpp diaglib/sim/station/text_values.cpp
  diaglib/sim/catalog/chip_catalog.cpp diaglib/sim/catalog/media_catalog.cpp)
kv_fuzz_target(fault_text_fuzz SOURCES
  diaglib/sim/station/fault_text.cpp diaglib/sim/station/fault_fields.cpp
  diaglib/sim/station/adapter_rules.cpp
  diaglib/sim/station/text_values.cpp diaglib/sim/catalog/chip_catalog.cpp
  diaglib/sim/catalog/media_catalog.cpp)
kv_fuzz_target(host_lookup_fuzz SOURCES
  platform/host_profile.cpp)
kv_fuzz_target(cfg_reader_fuzz SOURCES
  patch/autoload/pool_steps.cpp platform/host_name_posix.cpp ${KV_POOL_SOURCES}
  patch/autoload/cfg_reader.cpp patch/autoload/cfg_derive.cpp patch/autoload/cfg_keywords.cpp
  patch/autoload/cfg_line.cpp patch/autoload/cfg_lock.cpp patch/autoload/cfg_pid_check.cpp
  patch/autoload/cfg_write_plan.cpp patch/base/config_item.cpp patch/base/eeprom_items.cpp patch/autoload/file_rewrite.cpp platform/file_links_posix.cpp platform/file_lock_posix.cpp
  patch/autoload/item_defaults.cpp patch/autoload/node_id.cpp patch/autoload/serial_number.cpp
  patch/autoload/string_descriptor.cpp patch/autoload/text_file.cpp patch/autoload/usb_mailbox.cpp
  patch/adapter/chip_file_names.cpp patch/adapter/chip_profile.cpp
  patch/base/chip_profile_table.cpp patch/adapter/cmd_support.cpp
  patch/autoload/lan_cfg_check.cpp patch/base/register_map_table.cpp
  patch/device/byte_enable.cpp patch/device/direct_access.cpp patch/device/guarded_access.cpp
  patch/device/hw_check.cpp patch/device/op_trace.cpp patch/device/tcr_register.cpp
  patch/device/transfer_trace.cpp patch/base/io_request.cpp patch/base/print.cpp
  platform/console.cpp platform/console_posix.cpp
  # The register reads of the derivation steps go to the emulated adapters.
  ${KV_EMULATOR_SOURCES})
kv_fuzz_target(efuse_cfg_reader_fuzz SOURCES
  patch/efuse/efuse_cfg_reader.cpp patch/base/efuse_items.cpp patch/efuse/efuse_lan_clear.cpp
  patch/efuse/efuse_clear_para.cpp patch/efuse/efuse_presence.cpp patch/efuse/efuse_access.cpp
  patch/efuse/efuse_dword_access.cpp patch/efuse/efuse_seek.cpp patch/efuse/efuse_writers.cpp
  patch/efuse/efuse_codec.cpp patch/efuse/efuse_device_reader.cpp patch/efuse/efuse_poll.cpp
  patch/efuse/efuse_program_enable.cpp patch/efuse/efuse_record_write.cpp
  patch/efuse/efuse_nic_items.cpp patch/efuse/efuse_dump.cpp patch/device/config_gates.cpp
  patch/autoload/content_parser.cpp patch/autoload/content_items.cpp patch/autoload/version_record.cpp
  patch/autoload/content_seek.cpp patch/autoload/content_walk.cpp patch/device/register_change.cpp
  patch/autoload/clear_para_kinds.cpp patch/autoload/record_kind.cpp
  patch/autoload/record_layout.cpp patch/autoload/record_space.cpp
  patch/autoload/cfg_reader.cpp patch/autoload/cfg_derive.cpp patch/autoload/cfg_keywords.cpp
  patch/autoload/cfg_line.cpp patch/autoload/cfg_lock.cpp patch/autoload/cfg_pid_check.cpp
  patch/autoload/cfg_write_plan.cpp patch/base/config_item.cpp patch/base/eeprom_items.cpp patch/autoload/file_rewrite.cpp platform/file_links_posix.cpp platform/file_lock_posix.cpp
  patch/autoload/item_defaults.cpp patch/autoload/node_id.cpp patch/autoload/serial_number.cpp
  patch/autoload/string_descriptor.cpp patch/autoload/text_file.cpp patch/autoload/usb_mailbox.cpp
  patch/adapter/chip_file_names.cpp patch/adapter/chip_profile.cpp
  patch/base/chip_profile_table.cpp patch/adapter/cmd_support.cpp
  patch/autoload/lan_cfg_check.cpp patch/base/register_map_table.cpp
  patch/device/byte_enable.cpp patch/device/direct_access.cpp patch/device/guarded_access.cpp
  patch/device/hw_check.cpp patch/device/op_trace.cpp patch/device/tcr_register.cpp
  patch/device/transfer_trace.cpp patch/base/io_request.cpp patch/base/print.cpp
  platform/console.cpp platform/console_posix.cpp
  ${KV_EMULATOR_SOURCES})
kv_fuzz_target(mac_text_fuzz SOURCES
  patch/autoload/mac_sources.cpp patch/autoload/efuse_map_records.cpp
  patch/autoload/map_text.cpp patch/autoload/record_kind.cpp patch/autoload/record_layout.cpp
  patch/autoload/text_file.cpp patch/device/op_trace.cpp patch/base/io_request.cpp
  patch/base/print.cpp platform/console.cpp platform/console_posix.cpp)
kv_fuzz_target(map_file_fuzz SOURCES
  patch/autoload/mac_sources.cpp patch/autoload/content_files.cpp patch/autoload/eeprom_container.cpp
  patch/autoload/efuse_map_records.cpp patch/autoload/map_text.cpp patch/autoload/record_kind.cpp
  patch/autoload/record_layout.cpp patch/autoload/text_file.cpp
  patch/adapter/chip_file_names.cpp patch/adapter/chip_profile.cpp
  patch/base/chip_profile_table.cpp patch/adapter/cmd_support.cpp
  patch/base/register_map_table.cpp patch/device/op_trace.cpp patch/base/io_request.cpp
  patch/base/print.cpp platform/console.cpp platform/console_posix.cpp)
kv_fuzz_target(iso_header_fuzz SOURCES
  patch/flash/flash_image_file.cpp patch/flash/flash_image.cpp patch/flash/iso_image_tool.cpp
  patch/base/io_request.cpp patch/base/print.cpp platform/console.cpp platform/console_posix.cpp platform/process_posix.cpp)
