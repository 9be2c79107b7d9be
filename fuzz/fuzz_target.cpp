// One libFuzzer target: PALQUIN_FUZZ_NAME names the check of checks.h it runs.
// A broken property aborts, so libFuzzer keeps the input (crash-<sha1>).

#include "checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

palquin::fuzz::Check theCheck()
{
    for (const palquin::fuzz::Target& target : palquin::fuzz::kTargets) {
        if (std::strcmp(target.name, PALQUIN_FUZZ_NAME) == 0)
            return target.check;
    }
    std::fprintf(stderr, "no check is named %s\n", PALQUIN_FUZZ_NAME);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const palquin::fuzz::Check check = theCheck();
    const std::string failure =
        check(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!failure.empty()) {
        std::fprintf(stderr, "\n%s: %s\n", PALQUIN_FUZZ_NAME, failure.c_str());
        std::abort();
    }
    return 0;
}
