// The CSV scan's masks, the quotes it trusts, and the reader that uses it: records read from the
// masks are those that the byte reading gives, wherever the blocks and the reads fall.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "csv_parser.hpp"
#include "csv_scan.hpp"

namespace {

// Bit i set for each i in `at`.
std::uint64_t Bits(std::initializer_list<int> at) {
    std::uint64_t mask = 0;
    for (int i : at) {
        mask |= std::uint64_t{1} << i;
    }
    return mask;
}

TEST(CsvScan, BlockMasksFromVectorsAndWords) {
    std::string block(64, 'a');
    block[0] = '"';
    block[5] = ';';
    block[13] = '\r';
    block[14] = '\n';
    block[20] = '\0';
    block[31] = '\x80';
    block[32] = '\xFF';
    block[47] = ',';  // not the delimiter
    block[62] = '"';
    block[63] = ';';
    for (const CsvBlockBits& bits :
         {FindBlockBits(block.data(), ';'), FindBytesBits(block.data(), 64, ';')}) {
        EXPECT_EQ(bits.quotes, Bits({0, 62}));
        EXPECT_EQ(bits.delimiters, Bits({5, 63}));
        EXPECT_EQ(bits.lineBreaks, Bits({13, 14}));
    }
    // A tail: nothing past its end counts, though the bytes are there.
    CsvBlockBits tail = FindBytesBits(block.data(), 13, ';');
    EXPECT_EQ(tail.delimiters, Bits({5}));
    EXPECT_EQ(tail.lineBreaks, 0u);
}

TEST(CsvScan, QuotedRegionsCarryFromBlockToBlock) {
    std::uint64_t carry = 0;
    EXPECT_EQ(QuotedBits(Bits({2, 5}), carry), Bits({2, 3, 4}));
    EXPECT_EQ(carry, 0u);
    EXPECT_EQ(QuotedBits(Bits({60}), carry), ~std::uint64_t{0} << 60);
    EXPECT_EQ(carry, ~std::uint64_t{0});
    EXPECT_EQ(QuotedBits(0, carry), ~std::uint64_t{0});
    EXPECT_EQ(QuotedBits(Bits({3}), carry), Bits({0, 1, 2}));
    EXPECT_EQ(carry, 0u);
}

struct TrustCase {
    const char* name;
    std::string bytes;
    std::size_t trusted;  // NoBit for all of them
};

TEST(CsvScan, TrustsQuotesThatOpenOrCloseFields) {
    std::string pad(60, 'x');
    const TrustCase cases[] = {
        {"quoted fields", "\"a\";\"b;c\"\r\n\"\"\n", NoBit},
        {"doubled quotes", "\"a\"\"b\";\"\"\"\"\n", NoBit},
        {"quote inside an unquoted field", "ab\"c;d\n", 2},
        {"text after the closing quote", "\"a\"b;c\n", 2},
        {"quote opening after text", "a;b \"c\";d\n", 4},
        {"a closing quote at the end: the next byte is unknown", "x;\"a\"", 4},
        {"a close on a block's last byte, an open on the next", pad + ";\"a\"\"b\"\n", NoBit},
        {"a close on a block's last byte, text on the next", pad + ";\"a\"b\n", 63},
        {"an open on a block's first byte after a delimiter", std::string(63, 'x') + ";\"a\"\n",
         NoBit},
        {"an open on a block's first byte after text", std::string(64, 'x') + "\"a\"\n", 64},
    };
    for (const TrustCase& c : cases) {
        static CsvScan scan;
        ScanCsv(scan, c.bytes.data(), c.bytes.size(), ';', 1);
        EXPECT_EQ(scan.trusted, c.trusted == NoBit ? c.bytes.size() : c.trusted) << c.name;
    }
}

TEST(CsvScan, FieldAndLineEndsOutsideQuotes) {
    std::string bytes = "a;\"b;\r\nc\";d\r\n\"e\n\"\n";
    static CsvScan scan;
    ScanCsv(scan, bytes.data(), bytes.size(), ';', 1);
    ASSERT_EQ(scan.trusted, bytes.size());
    EXPECT_EQ(scan.fieldEnds[0], Bits({1, 9, 11, 12, 17}));
    EXPECT_EQ(scan.lineEnds[0], Bits({11, 12, 17}));
    EXPECT_EQ(scan.innerBreaks[0], Bits({5, 6, 15}));
    // CRLF inside quotes is one line, a lone LF another.
    EXPECT_EQ(CountInnerLines(scan, 0, bytes.size()), 2u);
    EXPECT_EQ(NextBit(scan, scan.lineEnds, 13), 17u);
    EXPECT_EQ(NextBit(scan, scan.lineEnds, 18), NoBit);
}

// What the reader reports: the bytes it copies, and at each record's end its wanted field and
// its count of fields, so that readings that cut the text differently compare equal. Past the
// wanted field and the first record's width, fields are counted up to one more.
struct Reading {
    CsvParser parser;
    std::string events;
    std::string fields;
    std::string fieldText;
    std::size_t width = NoField;
};

void Copy(void* context, std::string_view bytes) {
    static_cast<Reading*>(context)->events += bytes;
}

void Text(void* context, std::string_view text, bool plain) {
    for (char c : text) {
        // A plain piece is ASCII without NUL.
        ASSERT_FALSE(plain && (c == '\0' || static_cast<unsigned char>(c) >= 0x80));
    }
    static_cast<Reading*>(context)->fieldText += text;
}

void FieldEnd(void* context) {
    Reading& r = *static_cast<Reading*>(context);
    r.fields += "<" + r.fieldText + ">";
    r.fieldText.clear();
}

// The first record that is not empty sets how far the rest are counted, as in the CSV mode.
bool RecordEnd(void* context, std::size_t fields) {
    Reading& r = *static_cast<Reading*>(context);
    if (fields > 0 && r.width == NoField) {
        r.width = fields;
        r.parser.countedFields = fields;
    }
    std::size_t counted = std::max(r.parser.wantedField + 2, r.width);
    r.events += "[" + r.fields + std::to_string(std::min(fields, counted)) + "]";
    r.fields.clear();
    return true;
}

constexpr CsvHandler Recorder = {Copy, Text, FieldEnd, RecordEnd, nullptr};

std::string Read(std::string_view input, std::size_t wanted, std::size_t pieceSize) {
    Reading r;
    StartCsv(r.parser, ';', Recorder, &r);
    r.parser.wantedField = wanted;
    r.parser.countedFields = NoField;
    for (std::size_t at = 0; at < input.size(); at += pieceSize) {
        FeedCsv(r.parser, input.substr(at, pieceSize));
    }
    bool closed = FinishCsv(r.parser);
    r.events += closed ? "." : "open at line " + std::to_string(r.parser.recordLine);
    return r.events;
}

std::string Repeat(std::string_view text, std::size_t times) {
    std::string repeated;
    for (std::size_t i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

TEST(CsvReader, MasksGiveWhatTheByteReadingGives) {
    const std::string records[] = {
        "\"Garc\xC3\xAD"
        "a, Ana\";12345678Z;Madrid;12,50;ok\r\n",
        "Luis;\"1234\"\"5678Z\";x\n",                // "" in the wanted field
        "a\"b;12345678Z;c\r\n",                      // a quote inside an unquoted field
        "\"x\"y;\"12345678Z\"\r\n",                  // text after a closing quote
        "\"C/ Mayor\r\n2\";\"1\n2\";z\r",            // line breaks inside quotes
        "\r\n\n",                                    // empty lines
        "solo\n",                                    // too few fields
        ";\n",                                       // an empty wanted field
        "a;\"\";b;\"c\"\n",                          // an empty quoted wanted field
        "a;\x00\xFF\x80;b\n",                        // not plain
        std::string(5000, 'x') + ";12345678Z\n",     // longer than one scan
        Repeat("\n", 300) + Repeat("a;1\r\n", 300),  // more records than a scan lists
    };
    for (const std::string& record : records) {
        for (std::size_t shift = 0; shift < 70; shift += 3) {
            // The record falls at every place in the blocks, among plain quoted records.
            std::string input = std::string(shift, 'p') + ";1\n" + Repeat(records[0], 90) + record +
                                Repeat(records[0], 90) + record + "\"end;1\"";
            for (std::size_t wanted : {0, 1, 3}) {
                std::string byBytes = Read(input, wanted, 1);
                EXPECT_EQ(Read(input, wanted, input.size()), byBytes) << record;
                EXPECT_EQ(Read(input, wanted, 4096 + shift), byBytes) << record;
                EXPECT_EQ(Read(input + "\n", wanted, input.size() + 1),
                          Read(input + "\n", wanted, 7))
                    << record;
            }
        }
    }
}

TEST(CsvReader, CountsLinesInsideQuotesForAnOpenRecord) {
    std::string input = Repeat("\"a\r\nb\";\"c\rd\";\"e\n\"\r\n", 200) + "x;\"open";
    EXPECT_EQ(Read(input, 1, input.size()), Read(input, 1, 1));
    EXPECT_NE(Read(input, 1, input.size()).find("open at line 801"), std::string::npos);
}

}  // namespace
