// Writes its standard input as the file named on the command line, as the program saves a
// stored file, or with --check makes the check before "保存" and "合并" of that file: for
// tests that trace one save or check and inject faults into its system calls. Exits 0 when
// it succeeded, the error number when it raised one, 127 otherwise (no error number is
// that high).
#include "core/Errors.h"
#include "core/StoredFiles.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    constexpr int Other = 127;
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s FILE < CONTENT\n       %s --check FILE\n", argv[0], argv[0]);
        return Other;
    }
    try {
        if (check) {
            core::checkWritable(argv[2]);
        } else {
            const std::string content{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
            core::writeFileReplacing(argv[1], content);
        }
    } catch (const core::EInOutError& e) {
        std::fprintf(stderr, "%s\n", e.message().c_str());
        return e.errorCode > 0 && e.errorCode < Other ? e.errorCode : Other;
    }
    return 0;
}
