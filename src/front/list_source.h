// The bytes of a list of paths, read from a file or from standard input, by
// each platform's own calls (posix/list_source.cpp, windows/list_source.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace zarvik {

class ListSource {
public:
    // "-" is standard input, which is then not closed.
    explicit ListSource(const std::string& name);
    ~ListSource();
    ListSource(const ListSource&) = delete;
    ListSource& operator=(const ListSource&) = delete;

    // The platform's error code from opening, 0 when open.
    int error() const { return error_; }
    // Up to `size` bytes into `buffer`: how many, 0 at the end; on a failure
    // 0 with error() set.
    std::size_t read(char* buffer, std::size_t size);

private:
    void* handle_ = nullptr;  // a descriptor (POSIX) or a HANDLE (Windows)
    bool owned_ = false;
    int error_ = 0;
};

}  // namespace zarvik
