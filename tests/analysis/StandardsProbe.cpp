// Prints what the standards' pure functions compute, for the comparison with
// scipy (standards_with_scipy.py):
//   standards-probe weighting F...   one line "F WK WD" per frequency
//   standards-probe highpass FS      the 1 Hz zero-phase high-pass of the values
//                                    on standard input, one per line
#include "analysis/HighPass.h"
#include "analysis/Standards.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    using namespace quiver;
    if (argc >= 2 && std::strcmp(argv[1], "weighting") == 0) {
        for (int i = 2; i < argc; ++i) {
            const double f = std::strtod(argv[i], nullptr);
            std::printf("%.17g %.17g %.17g\n", f, WeightingMagnitude(Weighting::Wk, f),
                        WeightingMagnitude(Weighting::Wd, f));
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "highpass") == 0) {
        const double fs = std::strtod(argv[2], nullptr);
        std::vector<double> x;
        double v = 0;
        while (std::scanf("%lf", &v) == 1) {
            x.push_back(v);
        }
        for (const double y : HighPassZeroPhase(x.data(), x.size(), fs)) {
            std::printf("%.17g\n", y);
        }
        return 0;
    }
    std::fprintf(stderr, "usage: standards-probe weighting F... | highpass FS\n");
    return 1;
}
