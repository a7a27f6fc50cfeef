/*
 * Seeds one 64-bit Mersenne Twister and draws each identifier from it in turn, so an equal seed
 * repeats the list; the last lines stay queued until the caller runs Flush.
 */
#include "generate_mode.hpp"

#include <random>
#include <string_view>

#include "exit_status.hpp"
#include "output.hpp"

using namespace tarvido;

int RunGenerateMode(std::uint64_t count, IdKind kind, std::uint64_t seed) {
    std::mt19937_64 engine(seed);
    for (std::uint64_t i = 0; i < count; ++i) {
        char id[IdLength];
        GenerateIdentifier(engine, kind, id);
        PrintLine(std::string_view(id, IdLength));
    }
    return AllAccepted;
}

std::uint64_t FreshSeed() {
    std::random_device device;
    // random_device yields 32 bits at a time.
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}
