// A small builder of DNS messages for the tests: packet().question("example.com").answer(mx(10,
// "mail")).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<std::uint8_t>;

// A name as it stands on the wire.
struct Name {
    Bytes wire;
};

inline Bytes labelsOf(const std::string& dotted) {
    Bytes out;
    std::string label;
    auto close = [&] {
        if (label.empty()) return;
        out.push_back(static_cast<std::uint8_t>(label.size()));
        out.insert(out.end(), label.begin(), label.end());
        label.clear();
    };
    for (char c : dotted) {
        if (c == '.')
            close();
        else
            label += c;
    }
    close();
    return out;
}

// Written in full, ending in its own zero byte.
inline Name full(const std::string& dotted) {
    Name n{labelsOf(dotted)};
    n.wire.push_back(0);
    return n;
}

// A compression pointer to offset.
inline Name ptr(int offset) {
    return Name{
        {static_cast<std::uint8_t>(0xC0 | offset >> 8), static_cast<std::uint8_t>(offset & 0xFF)}};
}

// Labels followed by a pointer (the usual compressed form); the question name sits at 12.
inline Name compressed(const std::string& labels, int offset = 12) {
    Name n{labelsOf(labels)};
    const Name p = ptr(offset);
    n.wire.insert(n.wire.end(), p.wire.begin(), p.wire.end());
    return n;
}

inline Name raw(std::initializer_list<std::uint8_t> bytes) { return Name{Bytes(bytes)}; }

struct Record {
    Name owner = ptr(12);
    std::uint16_t type = 15;
    std::uint16_t klass = 1;
    Bytes rdata;
    std::optional<std::uint16_t> rdlength;  // set to lie about the data's length
};

inline void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

inline Record mx(std::uint16_t preference, const Name& exchange) {
    Record r;
    put16(r.rdata, preference);
    r.rdata.insert(r.rdata.end(), exchange.wire.begin(), exchange.wire.end());
    return r;
}

// An exchanger given as labels under the question name.
inline Record mx(std::uint16_t preference, const std::string& labels) {
    return mx(preference, compressed(labels));
}

inline Record cname(const Name& target) {
    Record r;
    r.type = 5;
    r.rdata = target.wire;
    return r;
}

// A record of another type with filler data, to be stepped over.
inline Record txt(std::size_t length) {
    Record r;
    r.type = 16;
    r.rdata.assign(length, 'x');
    return r;
}

inline Record owned(const Name& owner, Record r) {
    r.owner = owner;
    return r;
}

class Packet {
  public:
    Packet& id(std::uint16_t v) {
        id_ = v;
        return *this;
    }
    // Header flags, bytes 2 and 3 (0x8180: response, RD, RA).
    Packet& flags(std::uint16_t v) {
        flags_ = v;
        return *this;
    }
    Packet& truncated() {
        flags_ |= 0x0200;
        return *this;
    }
    Packet& rcode(int code) {
        flags_ = static_cast<std::uint16_t>((flags_ & 0xFFF0) | code);
        return *this;
    }
    Packet& question(const std::string& dotted, std::uint16_t type = 15, std::uint16_t klass = 1) {
        question_ = full(dotted).wire;
        qtype_ = type;
        qclass_ = klass;
        return *this;
    }
    Packet& answer(const Record& r) {
        answers_.push_back(r);
        return *this;
    }
    // Announces a count other than the records present.
    Packet& ancount(std::uint16_t n) {
        ancount_ = n;
        return *this;
    }
    // Offset at which the next answer record would start.
    std::size_t size() const { return bytes().size(); }

    Bytes bytes() const {
        Bytes b;
        put16(b, id_);
        put16(b, flags_);
        put16(b, 1);
        put16(b, ancount_.value_or(static_cast<std::uint16_t>(answers_.size())));
        put16(b, 0);
        put16(b, 0);
        b.insert(b.end(), question_.begin(), question_.end());
        put16(b, qtype_);
        put16(b, qclass_);
        for (const Record& r : answers_) {
            b.insert(b.end(), r.owner.wire.begin(), r.owner.wire.end());
            put16(b, r.type);
            put16(b, r.klass);
            put16(b, 0);
            put16(b, 3600);  // TTL
            put16(b, r.rdlength.value_or(static_cast<std::uint16_t>(r.rdata.size())));
            b.insert(b.end(), r.rdata.begin(), r.rdata.end());
        }
        return b;
    }
    operator Bytes() const { return bytes(); }

  private:
    std::uint16_t id_ = 0x11DF;
    std::uint16_t flags_ = 0x8180;
    Bytes question_ = full("example.com").wire;
    std::uint16_t qtype_ = 15;
    std::uint16_t qclass_ = 1;
    std::vector<Record> answers_;
    std::optional<std::uint16_t> ancount_;
};

inline Packet packet() { return Packet{}; }

// The question name of a query, dotted.
inline std::string questionOf(const Bytes& query, std::size_t at = 12) {
    std::string name;
    while (at < query.size() && query[at] != 0) {
        if (!name.empty()) name += '.';
        name.append(query.begin() + at + 1, query.begin() + at + 1 + query[at]);
        at += query[at] + 1;
    }
    return name;
}

inline std::uint16_t idOf(const Bytes& query) {
    return static_cast<std::uint16_t>(query[0] << 8 | query[1]);
}

}  // namespace test
