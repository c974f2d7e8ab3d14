// read_once FILE: reads FILE once into freshly allocated memory and exits, the
// least a program that opens a document must do. The reference that whole-process
// figures of the command-line tool (summary, report, list) are compared with.
// No Qt, no parsing: one open, one allocation of the file's size, read calls
// until the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 1;
    }
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::unique_ptr<char[]> memory(new char[size]);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, memory.get() + done, size - done);
        if (n <= 0) {
            std::perror(argv[1]);
            return 1;
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return 0;
}
