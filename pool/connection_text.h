// Connection strings as they may be shown: a password never appears in a message, a log or a
// file the tools make.
#ifndef POOL_CONNECTION_TEXT_H
#define POOL_CONNECTION_TEXT_H

#include <string>
#include <string_view>

namespace pool {

// The connection string with the value of every PWD and PASSWORD key (any case, braced values
// included) replaced by "****".
std::string MaskedConnectionString(std::string_view connectionString);

}  // namespace pool

#endif  // POOL_CONNECTION_TEXT_H
