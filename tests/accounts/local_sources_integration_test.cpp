// This computer's sources for the account tools, checked against the system's own tools.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <chrono>
#include <sstream>

#include "accounts/frm_find_user.h"
#include "accounts/frm_show_all_logged_in.h"
#include "accounts/local_sources.h"
#include "accounts/logged_in_user.h"
#include "accounts/remote_time.h"
#include "accounts/window_logon.h"
#include "core/poll_waiter.h"
#include "tests/accounts/samba_server.h"
#include "tests/accounts/window_test_support.h"
#include "tests/net/process.h"

namespace {

using test::runAccountCommand;

// Strips only the end, so a command's closing newline does not get into a comparison; text of
// nothing but blanks and newlines comes back empty.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// A command that fails is recorded against the test but does not stop it: what it printed until
// then is still returned.
std::string output(const std::vector<std::string>& argv) {
    std::string out;
    EXPECT_EQ(testnet::runCommand(argv, &out), 0) << argv.front();
    return trimmed(out);
}

// The normal accounts as getent lists them, in its order, by the range of login.defs.
std::vector<std::string> getentNormalAccounts() {
    std::string defs;
    testnet::runCommand({"cat", "/etc/login.defs"}, &defs);
    // The bounds come from the program's own uidRangeFrom, so a comparison with this list tests
    // which accounts are listed, not how login.defs is read.
    const accounts::UidRange range = accounts::uidRangeFrom(defs);
    std::vector<std::string> names;
    std::istringstream lines(output({"getent", "passwd"}));
    std::string line;
    while (std::getline(lines, line)) {
        // A passwd line such as "anna:x:1000:100::/home/anna:/bin/sh" gives name "anna", password
        // "x" and uid "1000"; the fields after the third are not looked at.
        std::istringstream fields(line);
        std::string name, password, uid;
        std::getline(fields, name, ':');
        std::getline(fields, password, ':');
        std::getline(fields, uid, ':');
        const unsigned long id = std::stoul(uid);
        // Both ends of the range belong to it.
        if (id >= range.first && id <= range.last) names.push_back(name);
    }
    return names;
}

// An account of the test's own in the normal range, removed with the object (root only).
class TemporaryUser {
  public:
    // The process id keeps test programs running side by side from sharing a name; the suffix
    // tells several accounts of one test apart.
    explicit TemporaryUser(const std::string& suffix = "")
        : name_("ostr" + std::to_string(testnet::processId()) + suffix) {
        // Clears away an account left by an earlier process with the same id. Its result is
        // ignored, as usually there is none.
        testnet::runCommand({"userdel", name_});
        // With -M no home directory is made and with -N no group of the same name, so userdel has
        // little to undo. A failure shows only in created(), which a test must check.
        created_ =
            runAccountCommand({"useradd", "-M", "-N", "-s", "/usr/sbin/nologin", name_}) == 0;
    }
    ~TemporaryUser() { remove(); }
    void remove() {
        // The flag makes a second call do nothing, so a test may remove the account early and the
        // destructor will not run userdel again.
        if (created_) runAccountCommand({"userdel", name_});
        created_ = false;
    }
    const std::string& name() const { return name_; }
    bool created() const { return created_; }

  private:
    std::string name_;
    bool created_ = false;
};

struct LocalUsersTest : test::AccountWindowTest<frmShowAllLoggedIn> {
    accounts::LocalSources sources;
};

TEST_F(LocalUsersTest, ListsTheNormalAccountsThatGetentLists) {
    if (!testnet::runningAsRoot()) GTEST_SKIP() << "needs root to add a test account";
    TemporaryUser user;
    ASSERT_TRUE(user.created());
    open(sources.passwd);
    // Other tests add and remove accounts meanwhile: a press counts when getent listed the same
    // accounts before and after it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::vector<std::string> expected = getentNormalAccounts();
        // With the test's own account in it, the expected list is never empty, so two empty lists
        // cannot pass as equal.
        ASSERT_NE(std::find(expected.begin(), expected.end(), user.name()), expected.end());
        // An earlier attempt that did not count has left its messages and lines behind; they would
        // add to this one's.
        messages.messages.clear();
        window->lstUsers->clear();
        QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
        // If the accounts changed around the press, neither list can be trusted as the expected
        // one, and the attempt is repeated, up to 20 times.
        if (getentNormalAccounts() != expected) continue;
        std::vector<std::string> announced, listed;
        for (const auto& m : messages.messages) announced.push_back(m.text);
        for (int i = 0; i < window->lstUsers->count(); ++i)
            listed.push_back(window->lstUsers->item(i)->text().toStdString());
        // The vectors are compared element by element, so the order has to be getent's too.
        EXPECT_EQ(announced, expected);
        EXPECT_EQ(listed, expected);
        return;
    }
    FAIL() << "the accounts kept changing";
}

TEST_F(LocalUsersTest, AnAccountRemovedDuringTheListMovesNoOther) {
    if (!testnet::runningAsRoot()) GTEST_SKIP() << "needs root to add test accounts";
    // Added one after the other, so the second follows the first in the name service.
    TemporaryUser first("a"), second("b");
    ASSERT_TRUE(first.created() && second.created());
    // Takes the first account away when its own name is announced, in the middle of the listing. A
    // listing that went by position would then skip the account after it.
    messages.during = [&](const std::string& text) {
        if (text == first.name()) first.remove();
    };
    open(sources.passwd);
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    std::vector<std::string> announced;
    for (const auto& m : messages.messages) announced.push_back(m.text);
    // Exactly one is expected below: 0 would mean an account was skipped, 2 that it was announced
    // twice.
    const auto count = [&](const std::string& name) {
        return std::count(announced.begin(), announced.end(), name);
    };
    EXPECT_EQ(count(first.name()), 1);
    EXPECT_EQ(count(second.name()), 1);
    // Compared with the announcements and not with getent, since other tests may change the
    // accounts in the meantime.
    EXPECT_EQ(window->lstUsers->count(), static_cast<int>(announced.size()));
}

struct LocalValidateTest : test::AccountWindowTest<frmFindUser> {
    accounts::LocalSources sources;
};

TEST_F(LocalValidateTest, KnowsTheUsersAndGroupsOfThisComputer) {
    open(sources.nameService, sources.systemNames);
    const QString host = QString::fromStdString(output({"hostname"}));
    for (const char* name : {"root", "daemon"}) {
        window->Text1->setText(name);
        QTest::mouseClick(window->Command1, Qt::LeftButton);
        EXPECT_EQ(window->Label1->text(), "User has been validated.") << name;
        EXPECT_EQ(window->Label2->text(), host) << name;
    }
    // A group that is no user's name is known as well.
    std::string groups = output({"getent", "group", "adm"});
    if (!groups.empty() && testnet::runCommand({"getent", "passwd", "adm"}) != 0) {
        window->Text1->setText("adm");
        QTest::mouseClick(window->Command1, Qt::LeftButton);
        EXPECT_EQ(window->Label1->text(), "User has been validated.");
    }
    window->Text1->setText("ostrelle-nobody-here");
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    EXPECT_EQ(window->Label1->text(), "User not found.");
    EXPECT_EQ(window->Label2->text(), "");
}

TEST_F(LocalValidateTest, AnAccountQualifiedWithThisComputersNameIsItsOwn) {
    open(sources.nameService, sources.systemNames);
    const QString host = QString::fromStdString(output({"hostname"}));
    const struct {
        QString typed;
        const char* status;
        QString domain;
    } cases[] = {
        {host + "\\root", "User has been validated.", host},
        {host.toUpper() + "\\root", "User has been validated.", host},
        {host + "\\ostrelle-nobody-here", "User not found.", ""},
        {"not-" + host + "\\root", "User not found.", ""},
    };
    for (const auto& c : cases) {
        window->Text1->setText(c.typed);
        QTest::mouseClick(window->Command1, Qt::LeftButton);
        EXPECT_EQ(window->Label1->text(), c.status) << c.typed.toStdString();
        EXPECT_EQ(window->Label2->text(), c.domain) << c.typed.toStdString();
    }
    // Only the other computer's name was said not to have been asked.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].text.find("\"not-" + host.toStdString() + "\" itself"),
              std::string::npos);
}

TEST(LocalTime, IsTheClockInThisComputersZone) {
    accounts::ClockTimeOfDay clock;
    core::PollWaiter waiter;
    accounts::WindowLogon logon;
    // date prints the same moment in local time; a second may pass between the two.
    const auto before = std::chrono::system_clock::now();
    // The empty server name asks for this computer's time.
    const std::optional<accounts::DateTime> value =
        accounts::RemoteTime::GetRemoteTime("", clock, waiter, logon);
    ASSERT_TRUE(value);
    const std::string local = output({"date", "+%Y %m %d %H %M %S"});
    const std::string utc = output({"date", "-u", "+%s"});
    std::istringstream fields(local);
    accounts::DateTime expected;
    // Streams read decimal by default, so a field with a leading zero such as "08" gives 8.
    fields >> expected.year >> expected.month >> expected.day >> expected.hour >> expected.minute >>
        expected.second;
    // Seconds counted from the day of the month, so that midnight between the two readings does no
    // harm: 23:59:59 on the 4th and 00:00:01 on the 5th differ by 2. Year and month are not in the
    // sum and are compared on their own.
    const auto seconds = [](const accounts::DateTime& t) {
        return ((static_cast<long long>(t.day) * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
    };
    EXPECT_EQ(value->year, expected.year);
    EXPECT_EQ(value->month, expected.month);
    EXPECT_LE(std::llabs(seconds(*value) - seconds(expected)), 2);
    // Checks the yardstick itself: date and this process have to read the same clock for the
    // comparison above to mean anything.
    const long long epoch =
        std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
    EXPECT_LE(std::llabs(std::stoll(utc) - epoch), 2);
}

TEST(LocalNames, AreTheEffectiveUserAndTheHostName) {
    accounts::PosixSystemNames names;
    // id -un prints the effective user's name, which can differ from the one who logged in.
    EXPECT_EQ(accounts::loggedInUserText(names), "Login User: " + output({"id", "-un"}) +
                                                     "\r\nComputer Name: " + output({"hostname"}));
}

}  // namespace
