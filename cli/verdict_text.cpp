/*
 * Prepares each verdict's text once, so that writing one is a few copies of fixed size.
 * ComposeVerdictTexts must fill the table before WriteVerdict reads it. The copies include
 * padding, and the stored sizes tell how much of them counts.
 */
#include "verdict_text.hpp"

#include <cstdio>
#include <cstring>
#include <string>

void ComposeVerdictTexts(VerdictTexts& texts, char separator, std::string_view absent,
                         std::string_view ending) {
    std::memset(&texts, 0, sizeof texts);
    // Copied because %s needs a terminating NUL, which a string_view need not have.
    std::string a(absent), end(ending);
    for (int k = 0; k < VerdictKinds; ++k) {
        std::string_view name = KindName(static_cast<IdKind>(k));
        // snprintf returns the untruncated length, so the size is right only if the text fits: a
        // kind's name has room for 8 characters.
        texts.validHeadSizes[k] = static_cast<std::size_t>(
            std::snprintf(texts.validHeads[k], sizeof texts.validHeads[k], "valid%c%.*s%c",
                          separator, static_cast<int>(name.size()), name.data(), separator));
    }
    texts.validTailSize = static_cast<std::size_t>(std::snprintf(
        texts.validTail, sizeof texts.validTail, "%c%s%s", separator, a.c_str(), end.c_str()));
    // The extra last turn makes the text for a missing field, which has no IdReason.
    for (int r = 0; r <= VerdictReasons; ++r) {
        std::string_view name =
            r == VerdictReasons ? "missing-field" : ReasonName(static_cast<IdReason>(r));
        texts.invalidSizes[r] = static_cast<std::size_t>(
            std::snprintf(texts.invalids[r], sizeof texts.invalids[r], "invalid%c%s%c%s%c%.*s%s",
                          separator, a.c_str(), separator, a.c_str(), separator,
                          static_cast<int>(name.size()), name.data(), end.c_str()));
    }
}

std::size_t WriteVerdict(const VerdictTexts& texts, char* place, const IdVerdict* verdict) {
    if (verdict == nullptr || verdict->reason != IdReason::None) {
        auto r = verdict == nullptr ? VerdictReasons : static_cast<int>(verdict->reason);
        std::memcpy(place, texts.invalids[r], sizeof texts.invalids[r]);
        return texts.invalidSizes[r];
    }
    auto k = static_cast<int>(verdict->kind);
    std::size_t size = texts.validHeadSizes[k];
    // The order matters: the head's padding runs past `size`, and the normal form then overwrites
    // it.
    std::memcpy(place, texts.validHeads[k], sizeof texts.validHeads[k]);
    std::memcpy(place + size, verdict->normalised, IdLength);
    std::memcpy(place + size + IdLength, texts.validTail, sizeof texts.validTail);
    return size + IdLength + texts.validTailSize;
}
