# nlohmann-json is header-only, but its package points at /usr/include, whose C headers would
# shadow mingw-w64's. The cross build sees only the library's own folder, through a package
# configuration written here that find_package(nlohmann_json) picks up.
set(kv_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${kv_host_headers})
file(CREATE_LINK /usr/include/nlohmann ${kv_host_headers}/nlohmann SYMBOLIC)
set(kv_json_config ${CMAKE_BINARY_DIR}/host-packages/nlohmann_json)
file(WRITE ${kv_json_config}/nlohmann_jsonConfig.cmake "
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${kv_host_headers})
endif()
")
file(WRITE ${kv_json_config}/nlohmann_jsonConfigVersion.cmake "
set(PACKAGE_VERSION 3.11.2)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
")
set(nlohmann_json_DIR ${kv_json_config} CACHE PATH "" FORCE)
