// The client search on the headless front end.

#include <gtest/gtest.h>

#include "contact/clientpage.h"
#include "contact/search.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

class SearchScreenTest : public ContactScreenTest {};

TEST_F(SearchScreenTest, Scratch) {
  const auto snaps = Run("<snap><Enter><snap>", [](ContactContext& ctx) {
    ShowClient(ctx);
    RunSearch(ctx, false);
  });
  for (const auto& s : snaps) std::cout << s << "\n-----\n";
}

}  // namespace
}  // namespace orv
