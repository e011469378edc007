#pragma once

#include "tags/platform_files.h"

#include <QString>

#include <taglib/tiostream.h>

#include <vector>

namespace vellora {

// A read-only file for TagLib to parse, read at offsets through one window of the file kept in
// memory. TagLib reads tags in many small pieces with a seek before most of them; through the C
// library every seek is a system call. Here a small file is read once, and a large one a window at
// a time in the direction TagLib is moving (MPEG frames are looked for backwards from the end).
// Writing is refused as TagLib's own read-only stream refuses it: the call does nothing.
class BufferedReadStream : public TagLib::IOStream
{
public:
    static constexpr long WINDOW_BYTES = 64 * 1024;

    explicit BufferedReadStream(const QString &path);
    BufferedReadStream(const BufferedReadStream &) = delete;
    BufferedReadStream &operator=(const BufferedReadStream &) = delete;

    TagLib::FileName name() const override { return name_; }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &) override {}
    void insert(const TagLib::ByteVector &, unsigned long = 0, unsigned long = 0) override {}
    void removeBlock(unsigned long = 0, unsigned long = 0) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return file_.is_open(); }
    void seek(long offset, Position position = Beginning) override;
    long tell() const override { return long(position_); }
    long length() override { return long(file_.size()); }
    void truncate(long) override {}

private:
    // Loads the window that holds [position_, position_ + length), which fits in one window.
    void load_window_for(long long length);

    NativeFileName name_;
    NativeReadFile file_;
    long long position_ = 0;
    std::vector<char> window_;
    long long window_start_ = 0;
};

} // namespace vellora
