/*
 * Checks masking on whole strings: key case, spaces around the key, braced values with ';' and
 * "}}" inside, and an empty password, which is shown as "****" too.
 */
#include "pool/connection_text.h"

#include <gtest/gtest.h>

namespace pool {
namespace KV_UNITY_ID {

TEST(MaskedConnectionString, HidesEveryPasswordValueAndKeepsTheRest) {
  const struct {
    const char* given;
    const char* shown;
  } cases[] = {
      {"DSN=line1;", "DSN=line1;"},
      {"Driver={PostgreSQL Unicode};Server=db;Uid=kv;Pwd=s3cret;",
       "Driver={PostgreSQL Unicode};Server=db;Uid=kv;Pwd=****;"},
      {"PASSWORD=s3cret;Uid=kv", "PASSWORD=****;Uid=kv"},
      {"Uid=kv; pwd =s3cret", "Uid=kv; pwd =****"},
      {"Pwd={se;cr}}et};Server=db", "Pwd=****;Server=db"},
      {"Pwd=", "Pwd=****"},
  };
  // Each result is compared in full, so a change to the unmasked parts fails as well.
  for (const auto& c : cases) {
    EXPECT_EQ(MaskedConnectionString(c.given), c.shown) << c.given;
  }
}

}  // namespace KV_UNITY_ID
}  // namespace pool
