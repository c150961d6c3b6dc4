// The logged-in user box's text: names cut at their NUL, a call that wrote nothing.
#include "accounts/logged_in_user.h"

#include <gtest/gtest.h>

#include "tests/support/fixed_system_names.h"

namespace {

TEST(LoggedInUserText, TakesEachNameUpToItsNul) {
    test::FixedSystemNames names;
    EXPECT_EQ(accounts::loggedInUserText(names), "Login User: user1\r\nComputer Name: WS01");

    // The user's call failed and left the buffer as it was: no name, nor is the first
    // call's name taken for the second.
    names.user = std::nullopt;
    EXPECT_EQ(accounts::loggedInUserText(names), "Login User: \r\nComputer Name: WS01");
    names.user = std::string("u2\0", 3);
    names.computer = std::nullopt;
    EXPECT_EQ(accounts::loggedInUserText(names), "Login User: u2\r\nComputer Name: ");
}

}  // namespace
