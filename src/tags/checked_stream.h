#pragma once

#include "tags/platform_files.h"

#include <QString>

#include <taglib/tiostream.h>

#include <cstdio>
#include <system_error>

namespace vellora {

// A file for TagLib to read and change that remembers every failed write, seek or truncation.
// TagLib's own stream ignores them: a full disk then cuts a file short while the save reports
// success. Inserting and removing bytes move the rest of the file in large blocks.
class CheckedFileStream : public TagLib::IOStream
{
public:
    // Opens the file for reading and writing (or reading only); throws FileSystemError.
    explicit CheckedFileStream(const QString &path, bool writable = true);
    ~CheckedFileStream() override;
    CheckedFileStream(const CheckedFileStream &) = delete;
    CheckedFileStream &operator=(const CheckedFileStream &) = delete;

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &data) override;
    void insert(const TagLib::ByteVector &data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override { return !writable_; }
    bool isOpen() const override { return file_ != nullptr; }
    void seek(long offset, Position position = Beginning) override;
    void clear() override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

    // The first failure since opening (the system's error code), or none.
    const std::error_code &error() const { return error_; }
    // Puts everything written on the disk and closes the file; a failure of either is recorded.
    void close();

private:
    void record_failure();
    bool write_at(long offset, const char *data, std::size_t size);
    std::size_t read_at(long offset, char *data, std::size_t size);

    QString path_;
    NativeFileName native_;
    std::FILE *file_ = nullptr;
    bool writable_ = true;
    // The file's length while known: asking the system each time costs two seeks, which also
    // throw away the read buffer (TagLib asks before most reads).
    long length_ = -1;
    std::error_code error_;
};

} // namespace vellora
