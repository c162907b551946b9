/*
 * Table-driven checks of the product rules, which are plain functions of the option bits, so no
 * adapter or register read takes part. Each row holds the inputs of one call and the product
 * expected for it, and the text streamed after an expectation prints those inputs in decimal,
 * which is how a failing row is found. The last test walks a range of product indexes through the
 * brand rule for both editions.
 */
#include "patch/adapter/product_model.h"

#include <gtest/gtest.h>

#include "patch/base/result_codes.h"

namespace KV_UNITY_ID {

// Decisions the emulated chips cannot show (their option straps are fixed per model): every
// branch of the rules, and values next to the ones that select a model.
TEST(ProductModel, ThreeThreeTwentyFamily) {
  struct Case {
    int32_t icCode;
    uint8_t x;
    uint8_t y;
    uint16_t e;
    int32_t product;
  };
  // Near misses matter here. 0xF8 has bit 3 set and gives product 3, while 0xF7 has every bit but
  // that one and gives 4, so the other bits of x must not count. In contrast, 0x81 in y gives no
  // product although its lowest bit is set.
  const Case cases[] = {
      {5, 0x00, 7, 0x3000, 5},                           // the 3310B whatever its straps say
      {4, 0x08, 0, 0x3000, 6}, {3, 0x00, 1, 0x3000, 6},  // the BPU option
      {4, 0x08, 0, 0, 1},      {4, 0xF8, 1, 0, 3},          {3, 0x00, 0, 0, 2},
      {4, 0xF7, 1, 0, 4},      {4, 0x08, 2, 0, kNoProduct}, {4, 0x00, 0x81, 0x2000, kNoProduct},
      {4, 0x08, 0, 0x3010, 1},  // other option bits are no BPU
  };
  for (const Case& c : cases) {
    // The uint8_t values are widened to int because a stream would print them as characters.
    EXPECT_EQ(Product3320(c.icCode, c.x, c.y, c.e), c.product)
        << c.icCode << " " << int{c.x} << " " << int{c.y} << " " << c.e;
  }
}

TEST(ProductModel, ThreeThreeThirtyFamily) {
  struct Case {
    int32_t icCode;
    uint16_t e;
    uint16_t f;
    int32_t product;
  };
  // Two option bits together are not the sum of their rows: for IC code 8, 0x10 gives 9 and 0x200
  // gives 10, but 0x210 falls back to 8, the result for no bits.
  const Case cases[] = {
      {6, 0x200, 0, 7},
      {7, 0x10, 0, 7},
      {8, 0, 0, 8},
      {8, 0x10, 0, 9},
      {8, 0x200, 0, 10},
      {8, 0x1000, 0, 11},
      {8, 0x210, 0, 8},
      {9, 0, 0, 12},
      {9, 0x200, 0, 13},
      {9, 0x10, 0, 14},
      {9, 0x1000, 0, 15},
      {9, 0x20, 0, 12},
      {10, 0x1000, 0x400, 16},
      // IC code 11: the high option bits first.
      {11, 0x1000, 0, 22},
      {11, 0x1000, 0x200, 23},
      {11, 0x1000, 0x100, 24},
      {11, 0x2000, 0, 24},
      {11, 0x3000, 0x200, 24},
      {11, 0x4010, 0, 24},
      {11, 0x10, 0, 18},
      {11, 0x10, 0x100, 17},
      {11, 0x200, 0, 25},
      {11, 0x200, 0x100, 17},
      {11, 0x20, 0, 17},
      {11, 0, 0x100, 19},
      {11, 0, 0x200, 20},
      {11, 0, 0x400, 21},
      {11, 0, 0, 17},
      {11, 0, 0x300, 17},
      {5, 0, 0, kNoProduct},
      {12, 0, 0, kNoProduct},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Product3330(c.icCode, c.e, c.f), c.product) << c.icCode << " " << c.e << " " << c.f;
  }
}

TEST(ProductModel, ThreeThreeSixtyFamily) {
  struct Case {
    int32_t icCode;
    uint16_t f;
    uint16_t e;
    int32_t product;
    bool unsupportedRev;
  };
  // Product 27 comes with the flag both clear and set, so the product alone does not tell a
  // supported chip. The low byte of e has no influence: 0x80FF still gives 28, while 0x8100 is
  // refused.
  const Case cases[] = {
      {14, 0, 0, 27, false},         {13, 0, 0xFF, 27, false},      {14, 0, 0x100, 27, true},
      {14, 0, 0x8000, 28, false},    {14, 0, 0x8001, 28, false},    {13, 0, 0x80FF, 28, false},
      {14, 0, 0x8100, 27, true},     {14, 0, 0x7FFF, 27, true},     {14, 0x1000, 0, 29, false},
      {14, 0x1000, 0xFF, 29, false}, {14, 0x1000, 0x100, 27, true}, {14, 0x1000, 0x8000, 27, true},
      {13, 0x200, 0, 27, true},      {12, 0, 0x8000, 27, true},  // a revision the rule does not
                                                                 // know
  };
  for (const Case& c : cases) {
    const Product3360Decision decision = Product3360(c.icCode, c.f, c.e);
    EXPECT_EQ(decision.product, c.product) << c.icCode << " " << c.f << " " << c.e;
    EXPECT_EQ(decision.unsupportedRev, c.unsupportedRev) << c.icCode << " " << c.f << " " << c.e;
  }
}

TEST(ProductModel, BrandRuleGivesTheJ2500UToThePartnerAlone) {
  // Index 0 is kNoProduct and must be refused for both brands. The upper bound is the highest
  // index the tables above expect, so a new product needs it raised.
  for (int32_t product = 0; product <= 29; ++product) {
    const bool partnerProduct = product == 28;
    const uint32_t standard = product != kNoProduct && !partnerProduct ? 0u : 19u;
    const uint32_t partner = partnerProduct ? 0u : 19u;
    EXPECT_EQ(ProductBrandRule(product, false), standard) << product;
    EXPECT_EQ(ProductBrandRule(product, true), partner) << product;
  }
}

}  // namespace KV_UNITY_ID
