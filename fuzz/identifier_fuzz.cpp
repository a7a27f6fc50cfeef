// libFuzzer target for identifiers: for any bytes the check gives one consistent verdict, fed
// whole or in two pieces; the normal form normalises to itself and gets the same verdict; and
// an identifier generated from a seed in the input always checks valid.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "identifier.hpp"
#include "identifier_generation.hpp"

using namespace tarvido;

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Rejections match on their reason alone; the kind and normal form count only when both verdicts
// are valid. The normal form is compared over exactly IdLength bytes, without relying on a
// terminator.
bool SameVerdict(const IdVerdict& a, const IdVerdict& b) {
    if (a.reason != b.reason) {
        return false;
    }
    return a.reason != IdReason::None ||
           (a.kind == b.kind && std::memcmp(a.normalised, b.normalised, IdLength) == 0);
}

// Start, feed and finish must run in this order before a verdict is asked for. Either piece may be
// empty, which is how callers feed a whole text.
void Normalise(IdNormalisation& id, std::string_view first, std::string_view second) {
    StartIdentifier(id);
    FeedIdentifier(id, first);
    FeedIdentifier(id, second);
    FinishIdentifier(id);
}

// Requires split to be at most text.size(), since substr throws beyond that.
void CheckVerdicts(std::string_view text, std::size_t split) {
    IdNormalisation whole;
    Normalise(whole, text, {});
    // One finished normalisation serves both verdicts, so they can differ only through the strict
    // flag.
    IdVerdict lenient = CheckNormalised(whole, false);
    IdVerdict strict = CheckNormalised(whole, true);

    IdNormalisation pieces;
    Normalise(pieces, text.substr(0, split), text.substr(split));
    Require(SameVerdict(CheckNormalised(pieces, true), strict), "pieces give the same verdict");

    // The strict rule only ever turns a valid company identifier into a wrong control type.
    if (strict.reason == IdReason::WrongControlType) {
        Require(lenient.reason == IdReason::None && lenient.kind == IdKind::Entity,
                "a wrong control type is otherwise a valid company identifier");
    } else {
        Require(SameVerdict(lenient, strict), "strict agrees outside the control type");
    }
    if (lenient.reason == IdReason::None) {
        std::string_view normal(lenient.normalised, IdLength);
        Require(NormalisedText(whole) == normal, "a valid identifier shows its normal form");
        for (char c : normal) {
            // Both halves are needed because characters such as ':' and '@' lie between '9' and
            // 'A'.
            Require(c >= '0' && c <= 'Z' && (c <= '9' || c >= 'A'), "ASCII digits and letters");
        }
    }

    std::optional<std::string_view> normal = NormalisedText(whole);
    // Depends on a normal form being present, not on the verdict, so a rejected text that has one
    // must be rejected again for the same reason.
    if (normal) {
        IdNormalisation again;
        Normalise(again, *normal, {});
        Require(NormalisedText(again) == normal, "the normal form normalises to itself");
        Require(SameVerdict(CheckNormalised(again, true), strict), "the normal form's verdict");
        Require(SameVerdict(CheckNormalised(again, false), lenient), "the normal form's verdict");
    }
}

// Reads nine bytes, eight for the seed and one for the kind, so the caller must check the size
// first. The same bytes always repeat the same identifier.
void CheckGenerated(const std::uint8_t* data) {
    std::uint64_t seed;
    std::memcpy(&seed, data, sizeof seed);
    std::mt19937_64 engine(seed);
    const IdKind kinds[] = {IdKind::Dni, IdKind::Nie, IdKind::Klm, IdKind::Entity};
    // A ninth byte of 6 gives index 2, which is Klm.
    IdKind kind = kinds[data[8] % 4];
    char out[IdLength];
    GenerateIdentifier(engine, kind, out);
    // The strict check is the harder one to pass, so generated company identifiers must also have
    // the right control type.
    IdVerdict verdict = CheckIdentifier(std::string_view(out, IdLength), true);
    Require(verdict.reason == IdReason::None, "a generated identifier is valid");
    Require(verdict.kind == kind, "a generated identifier is of its kind");
    Require(std::memcmp(verdict.normalised, out, IdLength) == 0, "generated in normal form");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The remainder runs from 0 to size inclusive, so either piece can be empty: with 5 bytes and
    // a first byte of 17, 17 % 6 is 5 and the second piece is empty. An empty input has no first
    // byte to read.
    CheckVerdicts(text, size == 0 ? 0 : data[0] % (size + 1));
    if (size >= 9) {
        CheckGenerated(data);
    }
    return 0;
}
