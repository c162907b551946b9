// Checks of the profile tables themselves: rows keyed by products that their IC codes
// cannot produce, texts too long for their fields, families without a register map.
#include "patch/base/chip_profile_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "patch/base/register_map_table.h"
#include "tests/support/profile_test_support.h"

namespace KV_UNITY_ID {

// Answers with a pointer into kProductModels, or null for a number that no model uses.
const ProductModel* FindModel(int32_t product) {
  for (const ProductModel& model : kProductModels) {
    if (model.product == product) {
      return &model;
    }
  }
  return nullptr;
}

// One of the model's two IC codes in the set is enough.
bool ModelComesWithIcIn(const ProductModel& model, CodeSet icCodes) {
  return icCodes.Has(model.icCodes[0]) || icCodes.Has(model.icCodes[1]);
}

// A row keyed by a product that its IC codes or family cannot produce would compile and then
// silently never apply.
TEST(ProfileTable, ProductRowsNameOnlyProductsOfTheirIcCodes) {
  int index = 0;
  for (const ProfileRow& row : ProfileRows()) {
    // The index advances before the skip below, so the traced number is the row's real place in
    // the table.
    SCOPED_TRACE("row " + std::to_string(index++));
    if (row.products.IsAny()) {
      continue;
    }
    // 32 is the number of codes a CodeSet can hold.
    for (int32_t product = 0; product < 32; ++product) {
      if (!row.products.Has(product)) {
        continue;
      }
      const ProductModel* model = FindModel(product);
      // A fatal check, because the next lines dereference the model.
      ASSERT_NE(model, nullptr) << "product " << product;
      EXPECT_NE(row.families & static_cast<uint32_t>(model->family), 0u) << model->name;
      EXPECT_TRUE(ModelComesWithIcIn(*model, row.icCodes)) << model->name;
    }
  }
}

TEST(ProfileTable, RowsServeOneFamilyEach) {
  for (const ProfileRow& row : ProfileRows()) {
    // At most one bit, not exactly one, since the fallback row has 0.
    EXPECT_LE(std::popcount(row.families), 1);
    // A row with an unknown bit could match together with the fallback row.
    EXPECT_EQ(row.families & ~kKnownFamilies, 0u);
  }
}

// Each product model (with each IC code it comes with) has rows of its own IC code beside
// its family's common row; only the 3360 family is one profile for all its chips.
TEST(ProfileTable, EveryProductModelHasRowsOfItsIcCode) {
  // One context serves all models, as RowMatches only reads it. Its packaging version does not
  // affect the outcome: conditional rows are left out of familyRows, and IC codes 10 and 11 have
  // another row of their own.
  auto context = CreateIoRequest(nullptr);
  for (const ProductModel& model : kProductModels) {
    for (int32_t icCode : model.icCodes) {
      SCOPED_TRACE(std::string(model.name) + " IC " + std::to_string(icCode));
      context->FamilyBits = static_cast<uint32_t>(model.family);
      context->IcCode = icCode;
      context->ProductIndex = model.product;
      int familyRows = 0;
      int icRows = 0;
      for (const ProfileRow& row : ProfileRows()) {
        if (!RowMatches(row, *context)) {
          continue;
        }
        familyRows += row.icCodes.IsAny() && row.products.IsAny() && row.when == nullptr;
        icRows += !row.icCodes.IsAny();
      }
      const bool oneProfileFamily = model.family == FAMILY_3360;
      // The 3480 family has a single row, keyed by IC code 12, and so no common row.
      EXPECT_EQ(familyRows, model.family == FAMILY_3480 ? 0 : 1);
      EXPECT_EQ(icRows > 0, !oneProfileFamily);
    }
  }
}

TEST(ProfileTable, DefaultTextsFitTheirFields) {
  constexpr size_t kManufacturerRoom = sizeof(IoRequest::DefaultManufacturer) - 1;
  constexpr size_t kProductRoom = sizeof(IoRequest::DefaultProduct) - 1;
  for (const ProfileRow& row : ProfileRows()) {
    // Null means that the row sets no text, and strlen must not be given null.
    if (row.values.DefaultManufacturer.value != nullptr) {
      EXPECT_LE(std::strlen(row.values.DefaultManufacturer.value), kManufacturerRoom);
    }
    if (row.values.DefaultProduct.value != nullptr) {
      EXPECT_LE(std::strlen(row.values.DefaultProduct.value), kProductRoom);
    }
  }
}

TEST(RegisterMapTable, OneRowPerFamilyAndOneForOtherChips) {
  for (uint32_t family : {0u, 2u, 4u, 8u, 16u}) {
    int rows = 0;
    for (const RegisterMapRow& row : RegisterMapRows()) {
      rows += row.families == family;
    }
    EXPECT_EQ(rows, 1) << "family " << family;
  }
  EXPECT_EQ(RegisterMapRows().back().families, 0u);  // the fallback comes last
  for (const RegisterMapOverride& change : RegisterMapOverrides()) {
    // The entry must stay below kRegMapEntries; unlike ProfileRow::when, the condition here is
    // mandatory.
    EXPECT_LT(change.entry, kRegMapEntries);
    EXPECT_NE(change.when, nullptr);
  }
}

}  // namespace KV_UNITY_ID
