#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::fputs("quiverscope-cli: no commands yet\n", stderr);
    return 1;
}
