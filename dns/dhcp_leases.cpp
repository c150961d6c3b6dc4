// Readers of the DHCP clients' files, each by the rules of its own format.
#include "dns/dhcp_leases.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "core/ip_address.h"
#include "core/text.h"
#include "dns/config_text.h"

namespace dns {
namespace {

// Reads DNS servers and domains, plus NetworkManager's managed flag, out of three text formats.
// The two KEY=VALUE formats are scanned line by line, and a later entry for the same key replaces
// an earlier one. dhclient's files are first cut into tokens, then dhclientLeases groups the
// tokens of each top-level lease into statements, and leaseOf turns those into a record.
// newestLease finally picks among records, which may have been gathered from several files.
std::string asciiLower(std::string_view text) {
    std::string lower(text);
    // The cast keeps bytes above 0x7F from reaching tolower as negative values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Accepts the text only when all of it is one number in range; "12x", an empty text and an
// overflow all give nothing.
template <class Number>
std::optional<Number> decimal(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The addresses among the words, in the texts the listing shows; anything else is dropped.
void addServers(const std::vector<std::string>& words, std::vector<std::string>& servers) {
    for (const std::string& word : words)
        if (const auto address = core::parseIpAddress(word))
            servers.push_back(core::ipText(*address));
}

// A value of a KEY=VALUE line with one pair of enclosing quotes removed, as systemd writes
// values that need them.
std::string_view unquoted(std::string_view value) {
    // The size test keeps a lone quote from being matched with itself as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// One token of dhclient.conf(5) syntax: a word, a quoted string, or one of { } ; ,
struct Token {
    std::string text;
    bool quoted = false;
    // A quoted ";" is text, not punctuation, so a string's content cannot end a statement or open
    // a block.
    bool is(char c) const { return !quoted && text.size() == 1 && text[0] == c; }
};

// The tokens of the text. "#" starts a comment outside strings; strings keep what their
// backslashes escape.
std::vector<Token> tokensOf(std::string_view text) {
    constexpr std::string_view kSpecial = "{};,";
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#') {
            // Stops at the line break, which the next round skips as space; without one, min turns
            // npos into the end of the text.
            i = std::min(text.find('\n', i), text.size());
        } else if (kSpecial.find(c) != std::string_view::npos) {
            tokens.push_back({std::string(1, c)});
            ++i;
        } else if (c == '"') {
            Token string{"", true};
            // Stepping over the backslash first means that an escaped quote is kept as text and
            // does not end the string. An unterminated string runs to the end of the text.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                string.text += text[i];
            }
            ++i;  // the closing quote
            tokens.push_back(std::move(string));
        } else {
            // The character at i is none of these delimiters, since the branches above took them,
            // so a word has at least one character and the loop moves on.
            const std::size_t end = text.find_first_of(" \t\r\n#\"{};,", i);
            tokens.push_back({std::string(text.substr(i, end - i))});
            i = std::min(end, text.size());
        }
    }
    return tokens;
}

// "2 2024/01/16 16:41:12" (weekday, date and time in UTC) or "epoch 1705423272".
std::optional<std::int64_t> leaseTime(const std::vector<Token>& words) {
    // The weekday of the three-word form is not checked. Other forms, such as the single word
    // "never", give nothing.
    if (words.size() == 2 && words[0].text == "epoch") return decimal<std::int64_t>(words[1].text);
    if (words.size() != 3) return std::nullopt;
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char slash1, slash2, colon1, colon2;
    const std::string stamp = words[1].text + " " + words[2].text;
    // The separators are read as characters and compared afterwards, because the count of 10 alone
    // would also accept "2024-01-16".
    if (std::sscanf(stamp.c_str(), "%d%c%u%c%u %u%c%u%c%u", &year, &slash1, &month, &slash2, &day,
                    &hour, &colon1, &minute, &colon2, &second) != 10 ||
        slash1 != '/' || slash2 != '/' || colon1 != ':' || colon2 != ':')
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    // The date check refuses days such as February 30, which the calendar types can hold; second
    // 60 leaves room for a leap second.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const auto days = std::chrono::sys_days(date).time_since_epoch();
    // For 2024/01/16 16:41:12 the date is 19738 days, or 1705363200 seconds; the time adds 60072,
    // which gives 1705423272.
    return std::chrono::duration_cast<std::chrono::seconds>(days).count() + hour * 3600 +
           minute * 60 + second;
}

// The statements of one lease declaration, each the words before its ";".
DhclientLease leaseOf(const std::vector<std::vector<Token>>& statements,
                      std::optional<std::string>& interface) {
    DhclientLease lease;
    std::optional<std::int64_t> expires;
    std::optional<std::int64_t> leaseSeconds;
    for (const auto& s : statements) {
        // The group opened after the last ";" is empty, and so is the one between two semicolons
        // in a row; s[0] needs at least one token.
        if (s.empty()) continue;
        const std::string& keyword = s[0].text;
        if (keyword == "interface" && s.size() == 2) {
            interface = s[1].text;
        } else if (keyword == "expire") {
            expires = leaseTime({s.begin() + 1, s.end()});
        } else if (keyword == "option" && s.size() >= 3) {
            const std::string& option = s[1].text;
            if (option == "domain-name-servers") {
                std::vector<std::string> words;
                for (auto t = s.begin() + 2; t != s.end(); ++t)
                    if (!t->is(',')) words.push_back(t->text);
                // A repeated option replaces the earlier list instead of adding to it.
                lease.dns.servers.clear();
                addServers(words, lease.dns.servers);
            } else if (option == "domain-name") {
                // Some servers send a search list here; its first entry is the domain.
                const auto words = core::splitWords(s[2].text);
                lease.dns.domain = words.empty() ? "" : words[0];
            } else if (option == "dhcp-lease-time") {
                leaseSeconds = decimal<std::int64_t>(s[2].text);
            }
        }
    }
    // The start is worked back from the expiry: 1705423272 with a lease time of 3600 gives
    // 1705419672. Without a lease time the expiry itself is used, and without a readable expiry
    // obtained keeps its initial value.
    if (expires) lease.obtained = *expires - leaseSeconds.value_or(0);
    return lease;
}

}  // namespace

bool managedByNetworkManager(std::string_view deviceState) {
    // Stays false for an empty text or one without the key, so a device file that could not be
    // read counts as not managed.
    bool managed = false;
    std::string_view group;
    for (const std::string_view raw : linesOf(deviceState)) {
        const std::string_view line = trimBlanks(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        const std::size_t equals = line.find('=');
        // The same key in another group does not count.
        if (group != "device" || equals == std::string_view::npos ||
            trimBlanks(line.substr(0, equals)) != "managed")
            continue;
        const std::string value = asciiLower(trimBlanks(line.substr(equals + 1)));
        managed = value == "true" || value == "yes" || value == "on" || value == "1";
    }
    return managed;
}

LeaseDns parseNetworkdLease(std::string_view text) {
    LeaseDns lease;
    for (const std::string_view raw : linesOf(text)) {
        const std::string_view line = trimBlanks(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimBlanks(line.substr(0, equals));
        // Blanks are trimmed before the quotes come off, so blanks inside the quotes stay part of
        // the value.
        const std::string_view value = unquoted(trimBlanks(line.substr(equals + 1)));
        if (key == "DNS") {
            lease.servers.clear();
            addServers(core::splitWords(value), lease.servers);
        } else if (key == "DOMAINNAME") {
            lease.domain = value;
        }
    }
    return lease;
}

std::vector<DhclientLease> dhclientLeases(std::string_view text, std::string_view interface) {
    std::vector<DhclientLease> leases;
    const std::vector<Token> tokens = tokensOf(text);
    int depth = 0;
    bool inLease = false;
    std::vector<std::vector<Token>> statements(1);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        // Depth counts open braces, and only tokens at depth 1 are collected, so what stands
        // inside a nested block never reaches leaseOf.
        if (t.is('{')) {
            // Only a top-level "lease {" is an IPv4 lease; "lease6" and nested blocks are not.
            if (depth++ == 0) {
                inLease = i > 0 && !tokens[i - 1].quoted && tokens[i - 1].text == "lease";
                statements.assign(1, {});
            }
        } else if (t.is('}')) {
            // A stray closing brace is ignored; counting it would make depth negative and hide the
            // leases that follow.
            if (depth == 0) continue;
            if (--depth == 0 && inLease) {
                std::optional<std::string> owner;
                DhclientLease lease = leaseOf(statements, owner);
                // A lease that names no interface leaves owner empty, which equals no name, so it
                // is dropped. A lease still open at the end of the text never gets here.
                if (owner == interface) leases.push_back(std::move(lease));
                inLease = false;
            }
        } else if (t.is(';')) {
            if (depth == 1) statements.emplace_back();
        } else if (depth == 1) {
            statements.back().push_back(t);
        }
    }
    return leases;
}

std::optional<LeaseDns> newestLease(const std::vector<DhclientLease>& leases) {
    const DhclientLease* newest = nullptr;
    // On a tie the later entry wins: with start times 100, 200 and 200 the third is chosen. The
    // order in which the caller gathers leases therefore matters.
    for (const DhclientLease& lease : leases)
        if (!newest || !(lease.obtained < newest->obtained)) newest = &lease;
    if (!newest) return std::nullopt;
    return newest->dns;
}

}  // namespace dns
