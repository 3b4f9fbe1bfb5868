/* The anchor for the memory of a long list: cat, holding the whole list at
 * once the way a command line would hand it over. A command line cannot
 * carry 500,000 paths (the kernel caps arguments at 6 MiB whatever the stack
 * limit), so this reads the list (one path a line) into one block, a NUL
 * after each path as the kernel lays arguments out, with a pointer to each,
 * and then does cat's work with every path in turn: open, copy to standard
 * output, or a line on standard error where it cannot.
 *
 *   zarvik_cat_with_list LIST
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int copy(const char* path, char* buffer, size_t size) {
    const int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    for (;;) {
        const ssize_t got = read(in, buffer, size);
        if (got == 0) break;
        if (got < 0 || write(STDOUT_FILENO, buffer, (size_t)got) != got) {
            const int error = errno;
            close(in);
            errno = error;
            return -1;
        }
    }
    close(in);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s LIST\n", argv[0]);
        return 2;
    }
    const int list = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (list < 0 || fstat(list, &info) != 0) {
        perror(argv[1]);
        return 2;
    }
    const size_t size = (size_t)info.st_size;
    char* const text = malloc(size + 1);
    size_t have = 0;
    while (text && have < size) {
        const ssize_t got = read(list, text + have, size - have);
        if (got <= 0) break;
        have += (size_t)got;
    }
    close(list);
    if (!text || have != size) {
        fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 2;
    }
    text[size] = '\n';
    size_t count = 0;
    for (size_t i = 0; i <= size; ++i)
        if (text[i] == '\n') {
            text[i] = '\0';
            ++count;
        }
    char** const paths = malloc((count + 1) * sizeof *paths);
    if (!paths) return 2;
    size_t n = 0;
    for (char* at = text; at <= text + size; at += strlen(at) + 1)
        if (*at) paths[n++] = at;
    paths[n] = NULL;

    /* cat's own buffer size. */
    static char buffer[128 * 1024];
    int status = 0;
    for (size_t i = 0; i < n; ++i)
        if (copy(paths[i], buffer, sizeof buffer) != 0) {
            fprintf(stderr, "cat: %s: %s\n", paths[i], strerror(errno));
            status = 1;
        }
    return status;
}
