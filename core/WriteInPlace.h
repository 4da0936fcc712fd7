#pragma once
// Writing a stored file into the file itself, as a plain write does, without ever leaving it
// half written.
#include <cstddef>
#include <string>
#include <sys/types.h>

namespace core::filewrite {

// Writes the whole of data: at offset, or where the descriptor stands when offset is -1
// (a pipe or a device). Returns false with errno set; done counts the bytes written.
bool writeAll(int fd, const char* data, size_t size, off_t offset = -1, size_t* done = nullptr);

// Writes into the file itself, as a plain write does: the way for devices and pipes, for
// files with several names, and where the file cannot be replaced by a new one. A regular
// file keeps its old content when the write fails; one made here and not written is
// removed again. Raises EInOutError.
void writeInPlace(const std::string& target, const std::string& content);

} // namespace core::filewrite
