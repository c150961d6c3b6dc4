// The DNS window's Enter against a real DNS server on loopback: it lists what dig lists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "dns/frm_mx_query.h"
#include "tests/dns/dns_server.h"
#include "tests/dns/system_lookup.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qt_test_app.h"
#include "ui/message_box.h"

namespace {

// Starts dnsmasq on a loopback port, types a domain and Enter into a real window, and compares the
// mail server lines it lists with lines built from what dig gets from the same server. SetUp
// prepares the server, then the lookup that is told its port, then the message sink; lookUp
// produces both lists for one domain. Without dnsmasq or dig the tests are skipped.
class FrmMXQueryIntegration : public testing::Test {
  protected:
    void SetUp() override {
        if (test::dnsmasqPath().empty()) GTEST_SKIP() << "dnsmasq is not installed (dnsmasq-base)";
        if (test::digPath().empty()) GTEST_SKIP() << "dig is not installed (bind9-dnsutils)";
        test::qtApp();
        // two.test is given with preference 20 before 10, so the ranked listing is the reverse of
        // this order. For many.test, i % 9 spreads sixty hosts over preferences 0 to 8, so many of
        // them tie.
        std::vector<std::string> records{"--mx-host=two.test,mx-b.two.test,20",
                                         "--mx-host=two.test,mx-a.elsewhere.example,10"};
        // Sixty exchangers come truncated over UDP and whole over TCP.
        for (int i = 1; i <= 60; ++i)
            records.push_back("--mx-host=many.test,exchanger-" + std::to_string(i) + ".many.test," +
                              std::to_string(i % 9));
        ASSERT_TRUE(server_.start(records)) << "dnsmasq did not start on a loopback port";

        ASSERT_FALSE(resolvConf_.path().empty());
        dns::MxQueryOptions options;
        // A nameserver line in resolv.conf carries no port, so the server's own port reaches the
        // lookup through the options.
        options.port = static_cast<std::uint16_t>(server_.port());
        lookup_ = std::make_unique<test::SystemLookup>(resolvConf_.path(), options);
        context_ = &lookup_->context();
        ui::setMessageSink(&messages_);
    }
    // Runs after a skipped SetUp too; the sink must be unset before messages_ is destroyed.
    void TearDown() override { ui::setMessageSink(nullptr); }

    // The "Mail Server" lines of the listing after Enter, and the lines dig's records give.
    std::pair<QStringList, QStringList> lookUp(const std::string& domain) {
        frmMXQuery window(*context_);
        auto* box = window.findChild<QLineEdit*>("txtDomain");
        QTest::keyClicks(box, QString::fromStdString(domain));
        QTest::keyClick(box, Qt::Key_Return);
        QStringList listed;
        const auto* list = window.findChild<QListWidget*>("lstMXInfo");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith("\tMail Server ")) listed << list->item(i)->text();

        const auto dig = test::ranked(test::digMx(server_.port(), domain));
        QStringList expected;
        for (std::size_t k = 0; k < dig.size(); ++k)
            expected << QString("\tMail Server %1\t- %2\t Pref - %3")
                            .arg(k + 1)
                            .arg(QString::fromStdString(dig[k].host))
                            .arg(dig[k].preference);
        return {listed, expected};
    }

    test::DnsServer server_;
    test::ResolvConfFile resolvConf_{"nameserver 127.0.0.1\nsearch two.test\n"};
    std::unique_ptr<test::SystemLookup> lookup_;
    // Borrowed from lookup_, so valid only while that lives.
    dns::MxQueryContext* context_ = nullptr;
    test::MessageRecorder messages_;
};

TEST_F(FrmMXQueryIntegration, EnterListsEveryRecordDigListsInPreferenceOrder) {
    for (const std::string domain : {"two.test", "many.test"}) {
        SCOPED_TRACE(domain);
        const auto [listed, expected] = lookUp(domain);
        // Two empty lists would compare equal, so an empty answer from dig has to fail here.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(listed, expected);
    }
    // The state belongs to the context, not to a window, so it still holds the last domain's
    // count.
    EXPECT_EQ(context_->state().MxRecordCount, 60);
    EXPECT_TRUE(messages_.messages.empty());
}

}  // namespace
